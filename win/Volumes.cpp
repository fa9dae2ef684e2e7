#include "Volumes.h"

namespace qrvl::win {

VolumeLabel ReadVolumeLabel(const std::string& root) {
  char name[MAX_PATH + 1] = {};  // the longest name the call can return, and its end
  const std::string path = !root.empty() && (root.back() == '\\' || root.back() == '/') ? root : root + "\\";
  VolumeLabel read;
  if (::GetVolumeInformationA(path.c_str(), name, sizeof name, nullptr, nullptr, nullptr, nullptr, 0))
    read.Label = std::string(name);
  else
    read.Error = ::GetLastError();
  return read;
}

}  // namespace qrvl::win
