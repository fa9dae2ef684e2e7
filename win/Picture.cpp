/*
 * Pictures are decoded through WIC into a 32-bit top-down DIB section. Its pixels are reached
 * directly, and Draw blits it to a device context. Loading, scaling and copying each build a fresh
 * Picture and hand it over with TakeFrom only after every step has succeeded. A failure therefore
 * throws PlatformError and leaves the current picture as it was. The WIC factory comes from
 * CoCreateInstance, so COM must be initialized on the thread, as ComInitializer does for its
 * scope.
 */
#include "Picture.h"

#include <wincodec.h>

#include <cstring>
#include <cstdio>
#include <utility>

#include "Errors.h"

namespace qrvl::win {
namespace {

// No course picture comes near this; a file that claims a longer side is
// damaged, and its pixels (4 bytes each) would ask for more than a gigabyte.
// The disc validator tells publishers of the same limit.
constexpr UINT kLargestPictureSide = 16384;

// Converts from the ANSI code page, which the 8-bit paths use, because WIC takes wide file names.
std::wstring Widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// A Win32 error wrapped in an HRESULT is unwrapped with HRESULT_CODE, so the exception carries the
// plain system code, e.g. 0x80070002 becomes 2 (file not found); any other failure keeps the
// HRESULT as hex.
[[noreturn]] void Fail(const std::string& path, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  // A missing file reads as the system's own words; anything else names the picture.
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32)
    throw PlatformError("Cannot open file \"" + path + "\". " + SystemErrorText(HRESULT_CODE(hr)), HRESULT_CODE(hr));
  throw PlatformError("The picture \"" + path + "\" cannot be read (" + code + ")", static_cast<DWORD>(hr));
}

void Check(HRESULT hr, const std::string& path) {
  if (FAILED(hr)) Fail(path, hr);
}

// Scaling failures name no file; the HRESULT goes into the code.
void CheckScaling(HRESULT hr) {
  if (FAILED(hr)) throw PlatformError("A picture cannot be scaled for this display", static_cast<DWORD>(hr));
}

// Windows 10's best scaler; older versions (and Wine) refuse it, and Fant's
// area averaging is the best they have for shrinking and enlarging alike.
constexpr auto kHighQualityCubic = static_cast<WICBitmapInterpolationMode>(4);

// In-process WIC; this fails when COM is not initialized on the calling thread.
HRESULT CreateImagingFactory(ComPtr<IWICImagingFactory>& factory) {
  return ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(factory.Put()));
}

}  // namespace

// The negative height makes rows run top to bottom, so row y starts at pixels_ + y * width. At 32
// bits per pixel a row has no padding, e.g. 100 px wide is 400 bytes. The pixel memory lives while
// bitmap_ holds the section.
void Picture::Allocate(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) ThrowLastError("Cannot create a bitmap");
  bitmap_.Reset(bmp);
  pixels_ = static_cast<uint32_t*>(bits);
  width_ = width;
  height_ = height;
}

void Picture::LoadFromFile(const std::string& path) {
  ComPtr<IWICImagingFactory> factory;
  Check(CreateImagingFactory(factory), path);
  ComPtr<IWICBitmapDecoder> decoder;
  const std::wstring wide = Widen(path);
  Check(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                           decoder.Put()),
        path);
  ComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.Put()), path);
  ComPtr<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(converter.Put()), path);
  // Every source format is converted to 32bpp BGR, the DIB's own layout, so CopyPixels can write
  // straight into it.
  Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom),
        path);
  UINT w = 0, h = 0;
  Check(converter->GetSize(&w, &h), path);
  // Checked before allocating. At most 16384 * 16384 * 4 bytes is 1 GiB, so stride * h stays below
  // 2^32. A zero side counts as a bad image.
  if (w == 0 || h == 0 || w > kLargestPictureSide || h > kLargestPictureSide) Fail(path, WINCODEC_ERR_BADIMAGE);

  // Built aside, so a failed CopyPixels leaves this picture untouched.
  Picture fresh;
  fresh.Allocate(static_cast<int>(w), static_cast<int>(h));
  const UINT stride = w * 4;
  Check(converter->CopyPixels(nullptr, stride, stride * h, reinterpret_cast<BYTE*>(fresh.pixels_)), path);
  TakeFrom(fresh);
}

// bitmap_'s move assignment deletes the old bitmap; fresh is left empty and frees nothing.
void Picture::TakeFrom(Picture& fresh) {
  bitmap_ = std::move(fresh.bitmap_);
  pixels_ = std::exchange(fresh.pixels_, nullptr);
  width_ = std::exchange(fresh.width_, 0);
  height_ = std::exchange(fresh.height_, 0);
}

void Picture::ScaleFrom(const Picture& source, int width, int height) {
  // An empty source or an unchanged size needs no scaler, only a copy.
  if (source.Empty() || (width == source.width_ && height == source.height_)) {
    CopyFrom(source);
    return;
  }
  // Target sides have the same limit as loading, so w * 4 * h below fits a UINT; out of range
  // throws through CheckScaling.
  if (width <= 0 || height <= 0 || width > static_cast<int>(kLargestPictureSide) ||
      height > static_cast<int>(kLargestPictureSide))
    CheckScaling(E_INVALIDARG);
  ComPtr<IWICImagingFactory> factory;
  CheckScaling(CreateImagingFactory(factory));
  const UINT sourceStride = static_cast<UINT>(source.width_) * 4;
  ComPtr<IWICBitmap> bitmap;
  // Presents the source's pixels to WIC with their 32bpp BGR layout and a stride of width * 4.
  CheckScaling(factory->CreateBitmapFromMemory(
      static_cast<UINT>(source.width_), static_cast<UINT>(source.height_), GUID_WICPixelFormat32bppBGR, sourceStride,
      sourceStride * static_cast<UINT>(source.height_), reinterpret_cast<BYTE*>(source.pixels_), bitmap.Put()));
  ComPtr<IWICBitmapScaler> scaler;
  CheckScaling(factory->CreateBitmapScaler(scaler.Put()));
  const UINT w = static_cast<UINT>(width), h = static_cast<UINT>(height);
  // Only a failure of the Fant fallback throws.
  if (FAILED(scaler->Initialize(bitmap.Get(), w, h, kHighQualityCubic)))
    CheckScaling(scaler->Initialize(bitmap.Get(), w, h, WICBitmapInterpolationModeFant));
  Picture fresh;
  fresh.Allocate(width, height);
  CheckScaling(scaler->CopyPixels(nullptr, w * 4, w * 4 * h, reinterpret_cast<BYTE*>(fresh.pixels_)));
  TakeFrom(fresh);
}

// Copying an empty picture empties this one. Otherwise the bytes are copied whole, width * height
// * 4, e.g. 640 x 480 is 1,228,800 bytes.
void Picture::CopyFrom(const Picture& other) {
  if (other.Empty()) {
    bitmap_.Reset();
    pixels_ = nullptr;
    width_ = height_ = 0;
    return;
  }
  Picture fresh;
  fresh.Allocate(other.width_, other.height_);
  std::memcpy(fresh.pixels_, other.pixels_, static_cast<size_t>(other.width_) * other.height_ * 4);
  TakeFrom(fresh);
}

// Selects the bitmap into a temporary memory DC and blits it 1:1 at (x, y); without a memory DC
// nothing is drawn.
void Picture::Draw(HDC dc, int x, int y) const {
  if (Empty()) return;
  UniqueMemoryDc mem(::CreateCompatibleDC(dc));
  if (!mem) return;
  SelectedObject sel(mem.Get(), bitmap_.Get());
  ::BitBlt(dc, x, y, width_, height_, mem.Get(), 0, 0, SRCCOPY);
}

// Only a successful CoInitializeEx (S_OK or S_FALSE) is balanced by CoUninitialize.
// RPC_E_CHANGED_MODE, from a thread already in another apartment, is not.
ComInitializer::ComInitializer() { initialized_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }

ComInitializer::~ComInitializer() {
  if (initialized_) ::CoUninitialize();
}

}  // namespace qrvl::win
