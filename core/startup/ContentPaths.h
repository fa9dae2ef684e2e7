// The course files the starter reads, relative to the content root. Each
// path begins with a backslash, so a content path is the root (which has no
// trailing separator) followed by one of these. The starter, the disc
// validator and the tests all take them from here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qrvl::startup {

// The menu window: the start picture, the menu picture, and for each menu
// item its picture with the pointer over it and its pressed picture.
inline constexpr std::string_view kMainStartPicture = "\\UI\\images\\MainStart.jpg";
inline constexpr std::string_view kMainPicture = "\\UI\\images\\Main.jpg";
inline constexpr std::string_view kPracticeOverPicture = "\\UI\\images\\ME_Oefen.jpg";
inline constexpr std::string_view kPracticePressedPicture = "\\UI\\images\\MD_Oefen.jpg";
inline constexpr std::string_view kTestOverPicture = "\\UI\\images\\ME_Test.jpg";
inline constexpr std::string_view kTestPressedPicture = "\\UI\\images\\MD_Test.jpg";
inline constexpr std::string_view kEndOverPicture = "\\UI\\images\\ME_Einde.jpg";
inline constexpr std::string_view kEndPressedPicture = "\\UI\\images\\MD_Einde.jpg";
// The about window's picture.
inline constexpr std::string_view kAboutPicture = "\\about\\about.jpg";
// The pages opened in the browser.
inline constexpr std::string_view kHelpPage = "\\help\\help.html";
inline constexpr std::string_view kTestStartPage = "\\content\\test\\start.html";
inline constexpr std::string_view kPracticeStartPage = "\\content\\oefen\\start.html";
// The course's UI texts; not part of the content check (a course without it
// still starts, with empty texts).
inline constexpr std::string_view kUiTextFile = "\\UI\\texts\\UI.txt";

// The lexicon table. Relative to the starter's own folder, not to the content
// root: a course reached through the drive question still uses the table
// beside the program. Its memo file has the same name with the extension of
// the table's layout.
inline constexpr std::string_view kLexiconTable = "\\Lexicon\\Lexicon.DBF";

// The eleven files without which the starter refuses to start. The practice
// start page is not among them: without it the course is test-only.
inline constexpr std::array<std::string_view, 11> kRequiredContentFiles = {
    kMainStartPicture, kMainPicture,        kPracticeOverPicture, kPracticePressedPicture,
    kTestOverPicture,  kTestPressedPicture, kEndOverPicture,      kEndPressedPicture,
    kAboutPicture,     kHelpPage,           kTestStartPage,
};

// The full path of a course file: the content root followed by the relative path.
inline std::string ContentPath(std::string_view root, std::string_view relative) {
  std::string path;
  path.reserve(root.size() + relative.size());
  path.append(root).append(relative);
  return path;
}

}  // namespace qrvl::startup
