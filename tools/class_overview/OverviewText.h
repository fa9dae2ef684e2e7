// Texts from the reports as the page and the table show them. Reports hold
// ANSI (code page 1252) text the learner or the player wrote: it is made
// UTF-8, control bytes are shown as \xNN, and what HTML or a spreadsheet
// would read as markup or a formula is made plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ReportSummary.h"

namespace qrvl::classoverview {

// ANSI (1252) to UTF-8; control bytes, and the five codes 1252 leaves
// unassigned, as the four characters \xNN.
std::string ShownText(std::string_view ansi);

// A path of this system as UTF-8, control bytes as \xNN: on Windows an ANSI
// text, elsewhere UTF-8 (bytes that are not are taken as ANSI).
std::string ShownPath(std::string_view path);

// UTF-8 text with & < > " ' as character references: safe in an element and
// in a quoted attribute, in HTML and in SVG.
std::string EscapeHtml(std::string_view utf8);

// ShownText, then EscapeHtml: a text from a report, ready for the page.
std::string HtmlText(std::string_view ansi);

// One field of a CSV record (RFC 4180): in double quotes, inner ones doubled,
// when it holds a comma, a quote or a line end. A text that begins as a
// spreadsheet formula would (= + - @, tab, carriage return) gets a leading
// apostrophe, so that the spreadsheet shows it instead of running it.
std::string CsvField(std::string_view utf8, bool guardFormula = true);

// "2026-12-13 14:05" for a zip time stamp; empty for none (zero).
std::string StampText(DosStampValue stamp);

}  // namespace qrvl::classoverview
