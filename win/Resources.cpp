#include "Resources.h"

namespace qrvl::win {
namespace {

// RT_RCDATA as its number: the macro follows UNICODE, the call here is the narrow one.
constexpr WORD kRawDataType = 10;

}  // namespace

std::span<const uint8_t> RawDataResource(HMODULE module, int id) {
  // A resource needs no unlocking or freeing: it is part of the loaded module.
  HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(kRawDataType));
  if (!found) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return {};
  return {static_cast<const uint8_t*>(data), ::SizeofResource(module, found)};
}

}  // namespace qrvl::win
