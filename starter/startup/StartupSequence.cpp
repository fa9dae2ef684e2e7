#include "StartupSequence.h"

#include <windows.h>
#include <commctrl.h>

#include "TempFiles.h"
#include "SingleInstance.h"
#include "Application.h"
#include "Errors.h"
#include "Files.h"
#include "LexiconWindow.h"
#include "MenuWindow.h"
#include "Picture.h"
#include "ErrorDialog.h"
#include "UserLocale.h"
#include "DriveDialog.h"
#include "startup/StartupRules.h"

namespace qrvl::starter {

std::string ReadVolumeLabel(const std::string& root) {
  char name[261] = {};
  const std::string path = root + "\\";
  if (!::GetVolumeInformationA(path.c_str(), name, sizeof name, nullptr, nullptr, nullptr, nullptr, 0))
    win::ThrowLastError("Cannot read the volume label of " + path);
  return std::string(name);
}

std::optional<std::string> TryReadVolumeLabel(const std::string& root) {
  try {
    return ReadVolumeLabel(root);
  } catch (const win::PlatformError&) {
    return std::nullopt;
  }
}

bool IsKnownCdLabel(const std::string& drive) {
  if (drive.size() != 2) return false;
  return startup::IsKnownCdLabelResult(drive, TryReadVolumeLabel(drive));
}

std::string VolumeRootOf(const std::string& path) {
  char volume[MAX_PATH + 1] = {};
  std::string root;
  if (::GetVolumePathNameA((path + "\\").c_str(), volume, sizeof volume))
    root = volume;
  else
    root = startup::DrivePartOfPath(path);
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  return root;
}

bool CheckContent(const std::string& root) {
  const startup::ContentCheck check = startup::CheckContentFiles(root, &win::FileExists);
  if (check.Complete && check.TestOnly) TestOnly = true;
  return check.Complete;
}

bool ResolveContentRoot(std::string& root, bool& knownCd) {
  const std::string program = win::ProgramFileName();
  root = startup::ContentRootOfProgram(program);
  const std::string drive = startup::DrivePartOfPath(program);
  if (CheckContent(root)) {
    knownCd = ::GetDriveTypeA((drive + "\\").c_str()) == DRIVE_CDROM && IsKnownCdLabel(drive);
    return true;
  }
  DriveDialog form;
  if (form.ShowModal() && !form.DriveLetter.empty()) {
    root = form.DriveLetter + ":";
    knownCd = form.DriveIsCdRom && IsKnownCdLabel(root);
    return true;
  }
  knownCd = false;
  return false;
}

int RunStarter() {
  InitSingleInstanceGuard();
  // An empty CD-ROM drive answers with an error, not with a system dialog.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  win::ComInitializer com;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);

  win::Application& app = win::Application::Instance();
  app.SetTitle("Quorvel");
  TestOnly = false;

  std::string root;
  bool knownCd = false;
  if (!ResolveContentRoot(root, knownCd)) return 0;
  ContentRoot = root;
  KnownCdLabel = knownCd;

  if (!CheckContent(ContentRoot)) {
    const startup::StartupErrorTexts texts = startup::MissingContentTexts(GetUserLanguageId());
    ShowErrorDialog(texts.Caption, texts.Message);
    return 0;
  }

  MenuWindow mainForm;
  mainForm.Create();
  LexiconWindow lexiconForm;
  lexiconForm.Create();

  if (AlreadyRunning()) {
    app.Terminate();
    return 0;
  }

  CleanTempFolder();
  ::Sleep(500);
  app.ProcessMessages();
  mainForm.Show();
  return app.Run();
}

}  // namespace qrvl::starter
