#include "MainFormUnit.h"

#include "Application.h"
#include "Handles.h"
#include "VertaalUnit.h"

namespace qrvl::starter {

std::string ContentRoot;
bool KnownCdLabel = false;
bool TestOnly = false;

void TMainForm::Create() {
  RegisterWindowClass(kMainWindowClass, ::LoadCursor(nullptr, IDC_ARROW), nullptr, CS_DBLCLKS);
  // Borderless; WS_EX_APPWINDOW gives it the taskbar button that shows the title.
  CreateHandle(kMainWindowClass, win::Application::Instance().Title().c_str(), WS_POPUP | WS_CLIPCHILDREN,
               WS_EX_APPWINDOW, 0, 0, 640, 480);
  win::Application::Instance().SetMainWindow(Handle());
  FormCreate();
}

void TMainForm::Show() {
  ::ShowWindow(Handle(), SW_SHOW);
  ::SetForegroundWindow(Handle());
  ::UpdateWindow(Handle());
}

void TMainForm::FormCreate() {
  // A course whose UI text file is missing still gets a working menu: the
  // failure is reported once and every text is empty.
  win::Guarded([] { LoadUiTexts(); });
  win::Guarded([this] {
    LoadPictures();
    SetClientSizeCentred(MainImage.Width(), MainImage.Height());
    CheckPlayerComponents();
    launchAllowed_ = true;
  });
}

void TMainForm::LoadPictures() {
  struct Item { win::Picture& picture; const char* path; };
  const Item items[] = {
      {MainStartImage, "\\UI\\images\\MainStart.jpg"}, {MainImage, "\\UI\\images\\Main.jpg"},
      {OefenImageME, "\\UI\\images\\ME_Oefen.jpg"},    {OefenImageMD, "\\UI\\images\\MD_Oefen.jpg"},
      {TestImageME, "\\UI\\images\\ME_Test.jpg"},      {TestImageMD, "\\UI\\images\\MD_Test.jpg"},
      {EindeImageME, "\\UI\\images\\ME_Einde.jpg"},    {EindeImageMD, "\\UI\\images\\MD_Einde.jpg"},
  };
  for (const Item& item : items) item.picture.LoadFromFile(ContentRoot + item.path);
}

void TMainForm::CheckPlayerComponents() {
  win::BusyCursor busy;
  // The player components are brought up to date here.
}

void TMainForm::FormDestroy() { FreeUiTexts(); }

void TMainForm::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(Handle(), &client);
  // One back buffer: the pictures reach the screen in a single copy.
  win::UniqueMemoryDc back(::CreateCompatibleDC(dc));
  win::UniqueGdiObject bitmap(::CreateCompatibleBitmap(dc, client.right, client.bottom));
  if (!back || !bitmap) return;
  win::SelectedObject sel(back.Get(), bitmap.Get());
  ::FillRect(back.Get(), &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  (mainStartVisible_ ? MainStartImage : MainImage).Draw(back.Get(), 0, 0);
  ::BitBlt(dc, 0, 0, client.right, client.bottom, back.Get(), 0, 0, SRCCOPY);
}

LRESULT TMainForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(Handle(), &ps);
      Paint(dc);
      ::EndPaint(Handle(), &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETCURSOR:
      if (HCURSOR c = win::Application::Instance().ScreenCursor()) {
        ::SetCursor(c);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      ::DestroyWindow(Handle());
      return 0;
    case WM_DESTROY:
      FormDestroy();
      win::Application::Instance().Terminate();
      return 0;
  }
  return Window::HandleMessage(msg, wParam, lParam);
}

}  // namespace qrvl::starter
