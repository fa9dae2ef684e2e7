// A picture decoded from a file (JPEG and every other format the system's
// imaging component reads) into a bitmap ready for drawing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "Handles.h"

namespace qrvl::win {

class Picture {
 public:
  Picture() = default;
  // Replaces the picture; throws PlatformError naming the file when it cannot be decoded.
  void LoadFromFile(const std::string& path);

  bool Empty() const { return !bitmap_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Top-down 32-bit BGRX pixels, Width() * Height() of them.
  const uint32_t* Pixels() const { return pixels_; }

  void Draw(HDC dc, int x, int y) const;
  void CopyFrom(const Picture& other);
  // Replaces the picture with `source` resampled to width by height by the
  // imaging component's high-quality scaler (a copy when the size is the
  // same); throws PlatformError when the scaler fails.
  void ScaleFrom(const Picture& source, int width, int height);

 private:
  UniqueGdiObject bitmap_;
  uint32_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;

  void Allocate(int width, int height);
  void TakeFrom(Picture& fresh);
};

// COM for this thread, for as long as the object lives.
class ComInitializer {
 public:
  ComInitializer();
  ~ComInitializer();
  ComInitializer(const ComInitializer&) = delete;
  ComInitializer& operator=(const ComInitializer&) = delete;

 private:
  bool initialized_ = false;
};

}  // namespace qrvl::win
