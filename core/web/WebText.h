// Query parameters of the loopback server's addresses.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::web {

// The decoded value of the first `name=...` in a query string (pairs split
// at "&"). False when the name is absent or its value is malformed.
bool QueryValue(std::string_view query, std::string_view name, std::string& value);

}  // namespace qrvl::web
