// The two 8-bit code pages the lexicon deals with, as on a Western European
// (Dutch) Windows: the OEM code page 850 (dBASE tables declared "OEM") and the
// ANSI code page 1252 (every text exchanged with the player).
//
// Why 850 and not 437: 850 is the OEM code page of Dutch and most Western
// European Windows installations, and it holds every letter of 1252's upper
// half. Its accented letters at 0x80 to 0xA5 sit where 437 has them, so a table
// written under 437 with Western letters reads the same; the two differ only in
// 437's box-drawing, Greek and mathematical signs, which carry no lexicon data.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::text {

// OEM (850) to ANSI (1252), byte for byte. Characters that 1252 lacks (box
// drawing, shades, dotless i, double low line) become a plain look-alike:
// '+' for corners and crossings, '-' '=' '|' for lines, '#' for shades and
// blocks, 'i', '_'. Control codes and ASCII stay as they are.
char OemToAnsiChar(char oem);
std::string OemToAnsi(std::string_view oem);

// ANSI (1252) to OEM (850). False when the character has no equal in 850
// (the euro sign, typographic quotes and dashes, the S/Z/OE letters with caron
// or ligature, Y with diaeresis, the five unassigned codes); `oem` is then '?'.
bool AnsiToOemChar(char ansi, char& oem);
// False when any character has no equal; those become '?' in `oem`.
bool AnsiToOem(std::string_view ansi, std::string& oem);

// Upper case by the 1252 rules: a-z, the accented letters (à→À, ÿ→Ÿ 0x9F),
// š→Š, œ→Œ, ž→Ž. ß, µ, ƒ and every non-letter stay.
char UpperAnsiChar(char c);
std::string UpperAnsi(std::string_view s);
bool EqualsIgnoreAnsiCase(std::string_view a, std::string_view b);

// The Unicode character of an ANSI byte (1252 chart; the five unassigned
// codes give the C1 control of the same number, as Windows does).
char32_t AnsiToUnicode(char ansi);
// The ANSI byte of a Unicode character; false when 1252 has none.
bool UnicodeToAnsi(char32_t code, char& ansi);

}  // namespace qrvl::text
