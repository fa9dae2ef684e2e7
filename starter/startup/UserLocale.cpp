/*
 * Gives the low byte of the user's default locale ID.
 */
#include "UserLocale.h"

#include <windows.h>

namespace qrvl::starter {

int GetUserLanguageId() { return static_cast<int>(::GetUserDefaultLCID() & 0xFF); }

}  // namespace qrvl::starter
