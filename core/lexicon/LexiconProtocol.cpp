/*
 * Builds the lexicon window's caption by joining four words with three blanks and setting each
 * word's letters one blank apart.
 */
#include "lexicon/LexiconProtocol.h"

namespace qrvl::lexicon {

std::string LexiconCaption() {
  const char* const words[] = {"LOCAL", "QUORVEL", "LEXICON", "SERVER"};
  std::string caption;
  for (const char* word : words) {
    if (!caption.empty()) caption += "   ";
    for (const char* p = word; *p; ++p) {
      if (p != word) caption += ' ';
      caption += *p;
    }
  }
  return caption;
}

}  // namespace qrvl::lexicon
