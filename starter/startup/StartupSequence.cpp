#include "StartupSequence.h"

#include <windows.h>

#include "TempFiles.h"
#include "SingleInstance.h"
#include "Application.h"
#include "ComponentFiles.h"
#include "Files.h"
#include "LexiconWindow.h"
#include "WebPlayerServer.h"
#include "MenuWindow.h"
#include "Picture.h"
#include "Volumes.h"
#include "StarterContext.h"
#include "ErrorDialog.h"
#include "UserLocale.h"
#include "DriveDialog.h"
#include "startup/StartupRules.h"

namespace qrvl::starter {
namespace {

constexpr DWORD kPauseBeforeShowingMs = 500;

}  // namespace

void NoteContentDrive(StarterContext& context, const std::string& drive, bool isCdRom) {
  context.CdLabel = isCdRom && drive.size() == 2 ? win::ReadVolumeLabel(drive).Label : std::nullopt;
  context.KnownCdLabel = startup::IsKnownCdLabelResult(drive, context.CdLabel);
}

bool CheckContent(const std::string& root, bool& testOnly) {
  const startup::ContentCheck check = startup::CheckContentFiles(root, &win::FileExists);
  if (check.Complete && check.TestOnly) testOnly = true;
  return check.Complete;
}

bool ResolveContentRoot(StarterContext& context) {
  const std::string program = win::ProgramFileName();
  context.ProgramFolder = library::ProgramFolder();
  context.ContentRoot = context.ProgramFolder;
  const std::string drive = startup::DrivePartOfPath(program);
  // Whether this course is test-only is decided by the content check that
  // follows, on whichever root this picks.
  bool testOnly = false;
  if (CheckContent(context.ContentRoot, testOnly)) {
    NoteContentDrive(context, drive, ::GetDriveTypeA((drive + "\\").c_str()) == DRIVE_CDROM);
    return true;
  }
  DriveDialog form;
  if (form.ShowModal() && !form.DriveLetter.empty()) {
    context.ContentRoot = form.DriveLetter + ":";
    NoteContentDrive(context, context.ContentRoot, form.DriveIsCdRom);
    return true;
  }
  NoteContentDrive(context, drive, false);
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
  CleanWebTempFiles();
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
