// Percent-encoding of addresses: the loopback server decodes the paths and
// query values it is asked for, and both the server and the lexicon service
// write addresses (sign-in pages, media files) that a browser asks for again.
// One owner, so what one side writes the other always reads back.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::text {

// Decodes %HH escapes, once. False for a "%" without two hexadecimal digits
// after it and for an escape of a zero byte: text that holds one is refused,
// never guessed at. "+" stays "+" (our addresses use %20).
[[nodiscard]] bool PercentDecode(std::string_view in, std::string& out);

// Escapes every byte but the unreserved ones (letters, digits, "-._~") and
// those in `alsoPlain` ("/" for a path whose folders stay folders).
std::string PercentEncode(std::string_view in, std::string_view alsoPlain = {});

}  // namespace qrvl::text
