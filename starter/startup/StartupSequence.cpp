#include "StartupSequence.h"

#include <windows.h>

#include "TempFiles.h"
#include "SingleInstance.h"
#include "Application.h"
#include "Errors.h"
#include "Files.h"
#include "LexiconWindow.h"
#include "WebPlayerServer.h"
#include "MenuWindow.h"
#include "Picture.h"
#include "StarterContext.h"
#include "ErrorDialog.h"
#include "UserLocale.h"
#include "DriveDialog.h"
#include "startup/StartupRules.h"

namespace qrvl::starter {
namespace {

constexpr DWORD kPauseBeforeShowingMs = 500;

}  // namespace

std::string ReadVolumeLabel(const std::string& root) {
  char name[MAX_PATH + 1] = {};  // the longest name the call can return, and its end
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

bool CheckContent(const std::string& root, bool& testOnly) {
  const startup::ContentCheck check = startup::CheckContentFiles(root, &win::FileExists);
  if (check.Complete && check.TestOnly) testOnly = true;
  return check.Complete;
}

bool ResolveContentRoot(StarterContext& context) {
  const std::string program = win::ProgramFileName();
  context.ProgramFolder = startup::ContentRootOfProgram(program);
  context.ContentRoot = context.ProgramFolder;
  const std::string drive = startup::DrivePartOfPath(program);
  // Whether this course is test-only is decided by the content check that
  // follows, on whichever root this picks.
  bool testOnly = false;
  if (CheckContent(context.ContentRoot, testOnly)) {
    context.KnownCdLabel = ::GetDriveTypeA((drive + "\\").c_str()) == DRIVE_CDROM && IsKnownCdLabel(drive);
    return true;
  }
  DriveDialog form;
  if (form.ShowModal() && !form.DriveLetter.empty()) {
    context.ContentRoot = form.DriveLetter + ":";
    context.KnownCdLabel = form.DriveIsCdRom && IsKnownCdLabel(context.ContentRoot);
    return true;
  }
  context.KnownCdLabel = false;
  return false;
}

int RunStarter() {
  InitSingleInstanceGuard();
  // A second start ends here, silently and before it makes any window or
  // touches the player components: a lexicon window of its own would carry
  // the class and caption the player searches for and could take its
  // requests, and a component check would rewrite the control that the first
  // instance's browser may have loaded. The first instance is not touched.
  if (AlreadyRunning()) return 0;
  // An empty CD-ROM drive answers with an error, not with a system dialog.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  win::ComInitializer com;

  win::Application& app = win::Application::Instance();
  app.SetTitle("Quorvel");

  StarterContext context;
  if (!ResolveContentRoot(context)) return 0;
  if (!CheckContent(context.ContentRoot, context.TestOnly)) {
    const startup::StartupErrorTexts texts = startup::MissingContentTexts(GetUserLanguageId());
    ShowErrorDialog(texts.Caption, texts.Message);
    return 0;
  }

  // The lexicon window is made after the menu window, but lives longer: the
  // menu window asks it about the session report until it is closed.
  LexiconWindow lexiconForm(context);
  MenuWindow mainForm(context, lexiconForm);
  mainForm.Create();
  lexiconForm.Create();
  // A course with a web player is also served on the loopback address; the
  // server stops before the windows it calls into go.
  WebPlayerServer webPlayer(lexiconForm);
  if (webPlayer.StartFor(context)) mainForm.SetWebPlayer(&webPlayer);

  CleanTempFolder();
  // A fixed rest of half a second before the first paint, which the starter
  // has always taken and users know it by. Nothing depends on its length:
  // no step waits on it (the tests wait for the window), and the messages
  // that came in meanwhile are handled before the menu shows.
  ::Sleep(kPauseBeforeShowingMs);
  app.ProcessMessages();
  mainForm.Show();
  return app.Run();
}

}  // namespace qrvl::starter
