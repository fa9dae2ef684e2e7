// Historical unit: AlgTempFileUnit.
// The player's temporary folder and the temporary files in it: media answers
// and the report archive.
#pragma once

#include <string>

namespace qrvl::starter {

// The system's temporary folder with its trailing backslash; empty when it
// cannot be had.
std::string GetTempDir();
// The folder temporary names go in: "Quorvel" in the temporary folder when it
// exists, else the temporary folder itself, "C:/" when there is none.
std::string TempNameFolder();
// A full path ~tempo<N><ext> that no file has yet (nothing is created); empty
// when no free name is found.
std::string MakeTempFileName(const std::string& ext);
// At start-up: deletes the sound files a previous run left in the player's
// temporary folder, or creates that folder.
void CleanTempFolder();

}  // namespace qrvl::starter
