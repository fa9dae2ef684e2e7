// Percent-decoding and query parameters of the loopback server's addresses.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::web {

// Decodes %HH escapes. False for a "%" without two hexadecimal digits after
// it and for an escape of a zero byte: a request that holds one is refused,
// never guessed at. "+" stays "+" (paths, and our query values, use %20).
bool PercentDecode(std::string_view in, std::string& out);

// The decoded value of the first `name=...` in a query string (pairs split
// at "&"). False when the name is absent or its value is malformed.
bool QueryValue(std::string_view query, std::string_view name, std::string& value);

// Escapes every byte but the unreserved ones (letters, digits, "-._~") and "/".
std::string PercentEncodePath(std::string_view in);

}  // namespace qrvl::web
