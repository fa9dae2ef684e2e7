/*
 * Gives the validator its file, picture and volume access on Windows through ANSI Win32 calls,
 * appending each content path to the stored root. WinDiscFiles answers existence, whole reads,
 * chunked reads and what stands at a path. WicPictureDecoder loads a picture and returns its size,
 * turning platform errors into a failed outcome. CanReadFolder and ReadVolumeInfo probe the folder
 * and its volume.
 */
#include "WinDisc.h"

#include <windows.h>

#include "Errors.h"
#include "Files.h"
#include "Handles.h"
#include "Volumes.h"

namespace qrvl::discvalidator {

bool WinDiscFiles::FileExists(const std::string& path) { return win::FileExists(root_ + path); }

ReadResult WinDiscFiles::Read(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // Testing existence first separates a missing file from one that is there but cannot be read.
  if (!win::FileExists(root_ + path)) return ReadResult::Missing;
  return win::TryReadFileBytes(root_ + path, bytes) ? ReadResult::Ok : ReadResult::Unreadable;
}

PathState WinDiscFiles::Examine(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA((root_ + path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // Only not-found errors mean missing; any other error makes the path unreachable, with the
    // system's text for it.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return PathState{PathState::Missing, ""};
    return PathState{PathState::Unreachable, path + ": " + win::SystemErrorText(error)};
  }
  // The directory bit is tested before the device bit, so a path with both counts as a folder.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathState{PathState::Folder, ""};
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathState{PathState::NotAFile, ""};
  return PathState{PathState::File, ""};
}

ReadResult WinDiscFiles::ReadPieces(const std::string& path,
                                    const std::function<void(std::span<const uint8_t>)>& piece) {
  if (!win::FileExists(root_ + path)) return ReadResult::Missing;
  win::UniqueFile file(::CreateFileA((root_ + path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return ReadResult::Unreadable;
  // Reads in 64 KiB chunks. The buffer is reused, so each span is only valid during its callback.
  std::vector<uint8_t> buffer(size_t{1} << 16);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      return ReadResult::Unreadable;
    }
    // ReadFile reports end of file as success with zero bytes read.
    if (n == 0) return ReadResult::Ok;
    piece(std::span<const uint8_t>(buffer.data(), n));
  }
}

tools::Outcome<DecodedPicture> WicPictureDecoder::Decode(const std::string& path) {
  try {
    win::Picture picture;
    picture.LoadFromFile(root_ + path);
    return DecodedPicture{picture.Width(), picture.Height()};
  } catch (const win::PlatformError& e) {
    return tools::Fail(e.what());
  }
}

std::string WicPictureDecoder::Description() const {
  return "decoded with the Windows Imaging Component, as the starter decodes them";
}

tools::Outcome<> CanReadFolder(const std::string& root) {
  WIN32_FIND_DATAA data;
  // Listing root\* separates a folder that can be read from one the system refuses.
  win::UniqueFind find(::FindFirstFileA((root + "\\*").c_str(), &data));
  if (find) return tools::Done();
  const DWORD error = ::GetLastError();
  // An empty folder has no entries, not even on a root: that is no failure.
  if (error == ERROR_FILE_NOT_FOUND && win::DirectoryExists(root + "\\")) return tools::Done();
  return tools::Fail(win::SystemErrorText(error));
}

VolumeInfo ReadVolumeInfo(const std::string& root) {
  VolumeInfo v;
  char full[MAX_PATH + 1] = {};
  char volume[MAX_PATH + 1] = {};
  const std::string folder = root + "\\";
  // A result above MAX_PATH is the buffer size the path would need: it did not fit.
  const DWORD n = ::GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n > MAX_PATH || !::GetVolumePathNameA(full, volume, MAX_PATH)) {
    v.Problem = win::SystemErrorText(::GetLastError());
    return v;
  }
  const std::string volumeRoot = volume;
  v.Source = "the volume " + volumeRoot;
  // Only a drive letter counts: the starter never takes a network path for a product CD.
  const bool letter = volumeRoot.size() == 3 && volumeRoot[1] == ':';
  v.OnCdRom = letter && ::GetDriveTypeA(volumeRoot.c_str()) == DRIVE_CDROM;
  const win::VolumeLabel read = win::ReadVolumeLabel(volumeRoot);
  // Even without a label, Source and OnCdRom stay set; only Problem tells of the failure.
  if (!read.Label) {
    v.Problem = "reading it failed: " + win::SystemErrorText(read.Error);
    return v;
  }
  v.Label = *read.Label;
  return v;
}

}  // namespace qrvl::discvalidator
