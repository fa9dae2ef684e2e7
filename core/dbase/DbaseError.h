// Results of the dBASE reader: every way a table or memo file can fail to read.
#pragma once

namespace qrvl::dbase {

// (clang-format misreads an attribute on an enum)
// clang-format off
enum class [[nodiscard]] DbaseError {
  None,
  TooShort,            // the file ends inside its header
  UnsupportedVersion,  // not dBASE III, dBASE IV or FoxPro 2 (first byte)
  BadHeader,           // header or record length that cannot hold the fields
  BadFieldDescriptor,  // a field without a name or with width 0
  FieldNotFound,
  NotAMemoField,
  BadMemoReference,    // a memo field that does not hold a block number
  NoMemoFile,          // the table's version has no memo file
  BadMemoHeader,       // memo file header too short or with block size 0
  MemoOutsideFile,     // memo block or memo data beyond the end of the memo file
  BadMemoBlock,        // dBASE IV / FoxPro block header that cannot be right
  MemoNotTerminated,   // dBASE III memo without its end mark
  ReadError,           // the file could not be read (streamed tables)
};
// clang-format on

// English text for messages of the tools.
const char* DbaseErrorText(DbaseError error);

}  // namespace qrvl::dbase
