#include "PictureBatch.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace qrvl::win {

PictureBatch::PictureBatch(std::vector<std::string> paths) : paths_(std::move(paths)), pictures_(paths_.size()) {
  try {
    worker_ = std::thread([this] { Decode(); });
  } catch (const std::system_error&) {
    Decode();  // no thread to be had: the same work, here and now
  }
}

PictureBatch::~PictureBatch() {
  if (worker_.joinable()) worker_.join();
}

void PictureBatch::Decode() noexcept {
  ComInitializer com;  // the imaging component, for this thread
  try {
    for (; decoded_ < paths_.size(); ++decoded_) pictures_[decoded_].LoadFromFile(paths_[decoded_]);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

Picture PictureBatch::Take(size_t i) {
  if (worker_.joinable()) worker_.join();
  if (i < decoded_) return std::move(pictures_[i]);
  if (failure_) std::rethrow_exception(failure_);
  throw std::out_of_range("no such picture in the batch");
}

}  // namespace qrvl::win
