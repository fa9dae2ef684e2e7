// Texts the course launch builds: the browser path from the registry, the
// parameter that names a page, the messages.
#pragma once

#include <string>
#include <string_view>

namespace qrvl::menu {

// Internet Explorer's registered program: trimmed, a leading and a trailing
// double quote each turned into a blank, trimmed again.
std::string CleanRegisteredProgram(std::string_view value);
// A blank, then the page path in double quotes.
std::string PageParameter(std::string_view page);
// Line 8, a blank, then the page path in double quotes within parentheses.
std::string PageMissingMessage(std::string_view line8, std::string_view page);
// First and second paragraph, two line breaks between them.
std::string Paragraphs(std::string_view first, std::string_view second);

}  // namespace qrvl::menu
