// Historical unit: SvSystem.
#pragma once

namespace qrvl::starter {

// The primary language of the user's default locale (19 is Dutch).
int GetUserLanguageId();

}  // namespace qrvl::starter
