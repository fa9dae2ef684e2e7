// The hidden window through which the course player asks for lexicon entries,
// media and report bookkeeping.
#pragma once

#include "Window.h"

namespace qrvl::starter {

inline constexpr const char* kLexiconWindowClass = "TGetLexiconInfoForm";

class TGetLexiconInfoForm : public win::Window {
 public:
  // Creates the native window, never shown; found by class name and caption.
  void Create();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void FormCreate();
  void FormDestroy();
};

}  // namespace qrvl::starter
