/*
 * Maps each DbaseError to a fixed English sentence for the messages of the tools. The strings are
 * literals, so the returned pointer stays valid for the whole run of the program.
 */
#include "dbase/DbaseError.h"

namespace qrvl::dbase {

const char* DbaseErrorText(DbaseError error) {
  switch (error) {
    case DbaseError::None: return "no error";
    case DbaseError::TooShort: return "the file ends inside its header";
    case DbaseError::UnsupportedVersion: return "not a dBASE III, dBASE IV or FoxPro 2 table";
    case DbaseError::BadHeader: return "the header's lengths do not fit its fields";
    case DbaseError::BadFieldDescriptor: return "a field has no name or width 0";
    case DbaseError::FieldNotFound: return "no field of that name";
    case DbaseError::NotAMemoField: return "the field is not a memo field";
    case DbaseError::BadMemoReference: return "a memo field does not hold a block number";
    case DbaseError::NoMemoFile: return "the table has no memo file";
    case DbaseError::BadMemoHeader: return "the memo file's header is damaged";
    case DbaseError::MemoOutsideFile: return "a memo lies beyond the end of the memo file";
    case DbaseError::BadMemoBlock: return "a memo block header is damaged";
    case DbaseError::MemoNotTerminated: return "a memo has no end mark";
    case DbaseError::ReadError: return "the file could not be read";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer, because
  // the switch returns for each named one.
  return "unknown error";
}

}  // namespace qrvl::dbase
