// The installer on a display set to 150% and 200% (each in a Wine prefix of
// its own, QRVL_DISPLAY_DPI telling which): its window, label and button laid
// out at the scale, and their text drawn with the skin's font at that scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Handles.h"
#include "TestSupport.h"

using namespace qrvl::test;

namespace {

constexpr const char* kMainCaption = "Quorvel Player Installation";
// The skin's label and button font (installer/skin/skin.ini), given for 100%.
constexpr const char* kSkinFont = "Tahoma";
constexpr int kSkinFontHeight = 12;

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// The bounding box of the pixels of `p` inside [x0, x1) x [y0, y1) whose
// brightest channel passes `threshold`: the text drawn there.
Box Ink(const Pixels& p, int x0, int y0, int x1, int y1, int threshold) {
  Box b{x1, y1, x0 - 1, y0 - 1};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = p.At(x, y);
      const int bright =
          std::max({static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)});
      if (bright <= threshold) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

// The text as this process draws it with the skin's font at `height` pixels,
// in a rectangle of width by height: the reference for what the installer shows.
Box ReferenceInk(const std::string& text, int fontHeight, int width, int height, UINT format) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  qrvl::win::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
  qrvl::win::UniqueGdiObject bitmap(::CreateDIBSection(dc.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  qrvl::win::UniqueGdiObject font(
      ::CreateFontA(-fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, kSkinFont));
  Pixels p;
  if (!bits) return {};
  {
    qrvl::win::SelectedObject selBitmap(dc.Get(), bitmap.Get());
    qrvl::win::SelectedObject selFont(dc.Get(), font.Get());
    RECT r{0, 0, width, height};
    ::FillRect(dc.Get(), &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SetBkMode(dc.Get(), TRANSPARENT);
    ::SetTextColor(dc.Get(), RGB(255, 255, 255));
    ::DrawTextA(dc.Get(), text.c_str(), -1, &r, format);
    ::GdiFlush();
    p.width = width;
    p.height = height;
    const auto* px = static_cast<const uint32_t*>(bits);
    p.data.assign(px, px + static_cast<size_t>(width) * height);
  }
  return Ink(p, 0, 0, width, height, 128);
}

class ScaledInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dpi = std::getenv("QRVL_DISPLAY_DPI");
    ASSERT_NE(dpi, nullptr) << "run in a prefix of a display scale";
    dpi_ = std::atoi(dpi);
    qrvl::win::WindowDc screen(nullptr);
    ASSERT_EQ(::GetDeviceCaps(screen.Get(), LOGPIXELSY), dpi_) << "the prefix is not at that scale";
  }
  // A length of the 100% layout on this display: rounded, halves up.
  int S(int n) const { return (2 * n * dpi_ + 96) / 192; }
  static RECT InClient(HWND main, HWND child) {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  int dpi_ = 0;
};

}  // namespace

TEST_F(ScaledInstaller, WindowLabelAndButtonFollowTheDisplayScale) {
  ChildProcess installer(PathFromEnvironment("QRVL_INSTALLER_EXE"));
  HWND main = WaitForWindow(installer.Id(), "TMainForm", kMainCaption);
  ASSERT_NE(main, nullptr);
  RECT client;
  ::GetClientRect(main, &client);
  EXPECT_EQ(client.right, dpi_ == 144 ? 623 : 830);
  EXPECT_EQ(client.bottom, dpi_ == 144 ? 369 : 492);

  HWND button = FindChild(main, "Button", "Install");
  HWND label = FindChild(main, "Static", nullptr);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(label, nullptr);
  const RECT b = InClient(main, button);
  EXPECT_EQ(b.left, S(148));
  EXPECT_EQ(b.top, S(246) - S(33) + S(4));
  EXPECT_EQ(b.right - b.left, S(97));
  EXPECT_EQ(b.bottom - b.top, S(25));
  const RECT l = InClient(main, label);
  EXPECT_EQ(l.left, S(6));
  EXPECT_EQ(l.right - l.left, S(415) - 2 * S(6));

  // The text on the screen covers what the skin's font at this scale covers
  // when this process draws it. Glyphs are rendered by the same system in
  // both, but the screen's text is laid over the skin's colours (panel and
  // button faces) where the reference is white on black, so the edges of the
  // ink may differ by a pixel of antialiasing: one pixel each way is allowed.
  Pixels shown;
  Box buttonInk, buttonRef = ReferenceInk("Install", S(kSkinFontHeight), b.right - b.left, b.bottom - b.top,
                                          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const std::string labelText = WindowText(label);
  ASSERT_FALSE(labelText.empty());
  Box labelInk, labelRef = ReferenceInk(labelText, S(kSkinFontHeight), l.right - l.left, l.bottom - l.top,
                                        DT_CENTER | DT_WORDBREAK);
  ASSERT_GT(buttonRef.Height(), 0);
  ASSERT_GT(labelRef.Height(), 0);
  const bool same = WaitUntil([&] {
    shown = CaptureClient(main);
    // Inside the button's frame; the faces are 70 and 58, the texts 240 and 230 (or red).
    buttonInk = Ink(shown, b.left + 2, b.top + 2, b.right - 2, b.bottom - 2, 155);
    labelInk = Ink(shown, l.left, l.top, l.right, l.bottom, 144);
    const auto within1 = [](int a, int e) { return std::abs(a - e) <= 1; };
    return within1(buttonInk.Width(), buttonRef.Width()) && within1(buttonInk.Height(), buttonRef.Height()) &&
           within1(labelInk.Width(), labelRef.Width()) && within1(labelInk.Height(), labelRef.Height());
  });
  EXPECT_TRUE(same) << "button text " << buttonInk.Width() << "x" << buttonInk.Height() << ", expected "
                    << buttonRef.Width() << "x" << buttonRef.Height() << "; label text " << labelInk.Width() << "x"
                    << labelInk.Height() << ", expected " << labelRef.Width() << "x" << labelRef.Height();
  installer.Kill();
}
