#pragma once

#include <string>

namespace qrvl::starter {

// The lexicon window's caption: with the class name, how the player finds it.
std::string LexiconCaption();

}  // namespace qrvl::starter
