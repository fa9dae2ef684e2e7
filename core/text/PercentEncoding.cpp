/*
 * Decoding builds a scratch string that replaces `out` only when the whole input decodes, so a
 * failure leaves `out` untouched. Encoding writes every byte outside the unreserved set and
 * `alsoPlain` as "%" and two upper-case hex digits.
 */
#include "text/PercentEncoding.h"

#include <cstdint>
#include <utility>

#include "text/Hex.h"

namespace qrvl::text {

namespace {

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

bool PercentDecode(std::string_view in, std::string& out) {
  std::string decoded;
  decoded.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      decoded.push_back(in[i]);
      continue;
    }
    // A "%" needs two characters after it: "a%4" has size 3 with the "%" at 1, and 1 + 2 >= 3, so
    // it fails.
    if (i + 2 >= in.size()) return false;
    const int high = HexDigitValue(in[i + 1]);
    const int low = HexDigitValue(in[i + 2]);
    if (high < 0 || low < 0) return false;
    const int value = high * 16 + low;
    if (value == 0) return false;
    decoded.push_back(static_cast<char>(value));
    i += 2;
  }
  out = std::move(decoded);
  return true;
}

std::string PercentEncode(std::string_view in, std::string_view alsoPlain) {
  std::string out;
  out.reserve(in.size());
  for (const char c : in) {
    if (IsUnreserved(c) || alsoPlain.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      out.push_back('%');
      // The cast gives bytes above 0x7F their own two digits, e.g. 0xE9 becomes "%E9".
      AppendHexByte(out, static_cast<uint8_t>(c));
    }
  }
  return out;
}

}  // namespace qrvl::text
