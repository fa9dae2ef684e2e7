// Pictures decoded on a thread of their own, so that a window can be made
// and its texts read while its pictures decode.
#pragma once

#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "Picture.h"

namespace qrvl::win {

class PictureBatch {
 public:
  // Starts decoding the files in this order. Decoding stops at the first
  // file that fails, as a loop of LoadFromFile calls would.
  explicit PictureBatch(std::vector<std::string> paths);
  ~PictureBatch();
  PictureBatch(const PictureBatch&) = delete;
  PictureBatch& operator=(const PictureBatch&) = delete;

  // Waits for the decoding, then hands over the picture of paths[i]; throws
  // what decoding it threw, and for a file after a failing one, that failure.
  [[nodiscard]] Picture Take(size_t i);

 private:
  std::vector<std::string> paths_;
  std::vector<Picture> pictures_;
  std::exception_ptr failure_;
  size_t decoded_ = 0;  // pictures_[0, decoded_) hold pictures
  std::thread worker_;

  void Decode() noexcept;
};

}  // namespace qrvl::win
