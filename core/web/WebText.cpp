#include "web/WebText.h"

#include "text/Hex.h"

namespace qrvl::web {

bool PercentDecode(std::string_view in, std::string& out) {
  std::string decoded;
  decoded.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      decoded.push_back(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return false;
    const int high = text::HexDigitValue(in[i + 1]);
    const int low = text::HexDigitValue(in[i + 2]);
    if (high < 0 || low < 0) return false;
    const int value = high * 16 + low;
    if (value == 0) return false;
    decoded.push_back(static_cast<char>(value));
    i += 2;
  }
  out = std::move(decoded);
  return true;
}

bool QueryValue(std::string_view query, std::string_view name, std::string& value) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != name) continue;
    return PercentDecode(pair.substr(eq + 1), value);
  }
  return false;
}

std::string PercentEncodePath(std::string_view in) {
  std::string out;
  for (const char c : in) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(c);
    } else {
      out.push_back('%');
      text::AppendHexByte(out, static_cast<uint8_t>(c));
    }
  }
  return out;
}

}  // namespace qrvl::web
