// Historical unit: GetLexiconInfoFormCaptionUnit.
#pragma once

#include <string>

namespace qrvl::starter {

// The lexicon window's class name and caption: how the player finds it.
inline constexpr const char* kLexiconWindowClass = "TGetLexiconInfoForm";
std::string LexiconCaption();

}  // namespace qrvl::starter
