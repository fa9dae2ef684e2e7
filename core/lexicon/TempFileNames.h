// Names of the temporary files (media answers, the report archive):
// <folder>~tempo<N><ext>, the first N for which no file exists.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qrvl::lexicon {

inline constexpr std::string_view kPlayerTempFolderName = "Quorvel";
inline constexpr std::string_view kNoTempFolder = "C:/";

// The folder the names go in, from the system's temporary folder as
// GetTempPathA reports it (with its trailing backslash): "C:/" when that is
// blank; its "Quorvel" folder when `folderExists` says it exists (it is never
// created here); the temporary folder itself otherwise.
std::string TempNameFolder(std::string_view tempDir, const std::function<bool(const std::string&)>& folderExists);

// The extension trimmed of codes up to 32, ".tmp" when nothing is left, a
// leading "." added when missing: "mp3" and ".mp3" both give ".mp3".
std::string NormalizeTempExtension(std::string_view ext);

// folder + "~tempo" + N + the normalized extension, for the first N from 0 on
// for which `fileExists` says no. Empty when the first kMaxTempNames names
// are all taken (the caller fails the request rather than search forever).
inline constexpr int kMaxTempNames = 1000000;
std::string MakeTempFileName(std::string_view folder, std::string_view ext,
                             const std::function<bool(const std::string&)>& fileExists);

// Media made for the web player go under names of their own, so that what a
// web run leaves (it ends, or dies) is told from the classic player's files
// and removed at its end and at the next start.
inline constexpr std::string_view kWebMediaStem = "~qweb";
// folder + stem + N + the normalized extension, for the first N from `next`
// on that `fileExists` says no to; `next` then holds the number after it, so
// a run goes over none of the names it made itself. Empty when the numbers
// up to kMaxTempNames are all taken.
std::string MakeTempFileNameFrom(std::string_view folder, std::string_view stem, std::string_view ext,
                                 const std::function<bool(const std::string&)>& fileExists, int& next);

}  // namespace qrvl::lexicon

namespace qrvl::lexicon {

// Whether `path` lies inside `folder` (at any depth). Both must be full paths
// with "." and ".." already resolved; "/" and "\" count alike, letters are
// compared without regard to case, and a folder "C:\Temp\Q" does not hold
// "C:\Temp\Quorvel\x".
bool IsInsideFolder(std::string_view path, std::string_view folder);

}  // namespace qrvl::lexicon
