// The plug-in installation library against the real system: version
// resources of our own components, folders, the registry and regsvr32.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "Files.h"
#include "Registry.h"
#include "ComponentFiles.h"
#include "BrowserFolders.h"
#include "ComponentInstall.h"
#include "ControlRegistration.h"
#include "InstallFlow.h"
#include "TestSupport.h"
#include "install/InstallRules.h"
#include "install/InstallerRun.h"

// The test program plays the starter: it carries the starter's components.
// The versions come from the build (cmake/ComponentVersions.cmake).
namespace qrvl::library {
extern const char CarriedPluginVersion[] = QRVL_CARRIED_VERSION;
}

using namespace qrvl;
using namespace qrvl::library;
using namespace qrvl::test;

namespace {

std::string Component(const char* var, std::string_view file) {
  return PathFromEnvironment(var) + "\\" + std::string(file);
}
std::string Older(std::string_view f) { return Component("QRVL_COMPONENTS_OLDER", f); }
std::string Carried(std::string_view f) { return Component("QRVL_COMPONENTS_CARRIED", f); }
std::string Newer(std::string_view f) { return Component("QRVL_COMPONENTS_NEWER", f); }
// The version of the newer copies: the installer's.
constexpr const char* kNewerVersion = QRVL_NEWER_VERSION;

std::string Version(const std::string& file) { return GetFileVersionString(file, "ProductVersion"); }

std::string Contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kClsidKey = "CLSID\\" + std::string(install::kActiveXClassId);
// The control's type library and its interface, as the control's IDL names them.
const std::string kTypeLibKey = "TypeLib\\" + std::string(install::kActiveXTypeLibId);
const std::string kInterfaceKey = "Interface\\" + std::string(install::kActiveXInterfaceId);

// Puts the registry back as it was before the control was ever registered.
void ForgetActiveXRegistration() {
  const std::string server = GetRegisteredServerPath(std::string(install::kActiveXClassId));
  // Best effort: the entries are deleted below whatever the tool says.
  if (!server.empty() && win::FileExists(server)) static_cast<void>(RunRegsvr32("/u \"" + server + "\""));
  for (const std::string& key :
       {kClsidKey, std::string(install::kActiveXProgId), std::string(".qrvl"), std::string(".mp3qrvl"),
        std::string("MIME\\DataBase\\Content Type\\application/x-Quorvel"), kTypeLibKey, kInterfaceKey})
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  ::RegDeleteTreeA(
      HKEY_LOCAL_MACHINE,
      ("SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\" + std::string(install::kActiveXClassId)).c_str());
}

std::string ClassesValue(const std::string& key, const char* name) {
  const win::RegistryText value = win::RegistryKey::Open(HKEY_CLASSES_ROOT, key).ReadString(name);
  return value.IsText() ? value.Text : "<missing>";
}

HMODULE LoadResourcesOf(const std::string& file) {
  return ::LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// Started as a child by ModuleFolder.WholeForALongProgramPath: writes the
// program's folder into the file named and ends before any test runs.
[[maybe_unused]] const bool kReportsModuleFolder = [] {
  char out[MAX_PATH] = {};
  if (::GetEnvironmentVariableA("QRVL_REPORT_MODULE_FOLDER", out, sizeof out) == 0) return false;
  WriteFile(out, ProgramFolder());
  std::exit(0);
}();

}  // namespace

TEST(Versions, ReadFromOurComponents) {
  EXPECT_EQ(Version(Carried(install::kPluginFileName)), CarriedPluginVersion);
  EXPECT_EQ(Version(Carried(install::kActiveXFileName)), CarriedPluginVersion);
  EXPECT_EQ(Version(Newer(install::kPluginFileName)), kNewerVersion);
  TempFolder t;
  EXPECT_EQ(Version(t / "missing.dll"), "n/a");
  WriteFile(t / "plain.dll", "not a program");
  EXPECT_EQ(Version(t / "plain.dll"), "n/a");
  EXPECT_EQ(GetFileVersionString(Carried(install::kPluginFileName), "MIMEType"), "application/x-Quorvel");
  EXPECT_EQ(GetFileVersionString(Carried(install::kPluginFileName), "FileExtents"), "QRVL");
  EXPECT_EQ(GetFileVersionString(Carried(install::kActiveXFileName), "OleSelfRegister"), "1");
}

TEST(Versions, DecisionsOnRealFiles) {
  TempFolder t;
  using D = install::InstallDecision;
  EXPECT_EQ(DecideInstall(t / "none.dll", CarriedPluginVersion), D::Install);
  EXPECT_EQ(DecideInstall(Older(install::kPluginFileName), CarriedPluginVersion), D::Install);
  EXPECT_EQ(DecideInstall(Carried(install::kPluginFileName), CarriedPluginVersion), D::UpToDate);
  EXPECT_EQ(DecideInstall(Newer(install::kPluginFileName), CarriedPluginVersion), D::InstalledIsNewer);
  EXPECT_EQ(DecideInstall(Carried(install::kPluginFileName), "1.7.9.1.2"), std::nullopt);
}

TEST(PluginInstall, FreshOlderSameNewerAndMissingFolders) {
  TempFolder t;
  const std::string fresh = t / "fresh", older = t / "older", same = t / "same", newer = t / "newer";
  for (const std::string& f : {fresh, older, same, newer}) ASSERT_TRUE(::CreateDirectoryA(f.c_str(), nullptr));
  const auto target = [](const std::string& f) { return f + "\\NPQRVL32.dll"; };
  ASSERT_TRUE(::CopyFileA(Older(install::kPluginFileName).c_str(), target(older).c_str(), FALSE));
  ASSERT_TRUE(::CopyFileA(Carried(install::kPluginFileName).c_str(), target(same).c_str(), FALSE));
  ASSERT_TRUE(::SetFileAttributesA(target(same).c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(::CopyFileA(Newer(install::kPluginFileName).c_str(), target(newer).c_str(), FALSE));
  const std::string newerBytes = Contents(target(newer));

  EXPECT_EQ(InstallPluginInDirs({fresh, older, same}), install::InstallResult::Ok);
  EXPECT_EQ(Version(target(fresh)), CarriedPluginVersion);
  EXPECT_EQ(Version(target(older)), CarriedPluginVersion);
  EXPECT_EQ(Version(target(same)), CarriedPluginVersion);
  EXPECT_EQ(::GetFileAttributesA(target(same).c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);

  // A newer copy stays and is reported; a folder that does not exist is
  // reported; the folders after them are still served, the last failure wins.
  const std::string later = t / "later";
  ASSERT_TRUE(::CreateDirectoryA(later.c_str(), nullptr));
  EXPECT_EQ(InstallPluginInDirs({newer, t / "missing", later}), install::InstallResult::TargetNotCreated);
  EXPECT_EQ(Contents(target(newer)), newerBytes);
  EXPECT_EQ(Version(target(later)), CarriedPluginVersion);
  EXPECT_FALSE(win::FileExists(t / "missing\\NPQRVL32.dll"));

  // The last failure, not the first: in the other order the other code.
  EXPECT_EQ(InstallPluginInDirs({t / "missing", newer, later}), install::InstallResult::InstalledIsNewer);
  EXPECT_EQ(InstallPluginInDir(newer), install::InstallResult::InstalledIsNewer);
  // A folder given with a trailing separator works the same.
  const std::string withSep = t / "sep";
  ASSERT_TRUE(::CreateDirectoryA(withSep.c_str(), nullptr));
  EXPECT_EQ(InstallPluginInMozillaDirs({withSep + "\\"}), install::InstallResult::Ok);
  EXPECT_EQ(Version(withSep + "\\NPQRVL32.dll"), CarriedPluginVersion);
  // Nothing left behind but the components.
  WIN32_FIND_DATAA fd;
  win::UniqueFind stray(::FindFirstFileA((older + "\\*.tmp").c_str(), &fd));
  EXPECT_FALSE(stray.Valid());
}

TEST(PluginInstall, EmptyListStillNeedsTheArchive) {
  EXPECT_EQ(InstallPluginInDirs({}), install::InstallResult::Ok);
  // A module without resource 1: the run fails, the archive unavailable.
  HMODULE none = ::LoadLibraryExA(Carried(install::kPluginFileName).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(none, nullptr);
  TempFolder t;
  EXPECT_EQ(InstallPluginInDirsFrom(none, {t.Path()}), install::InstallResult::ArchiveUnavailable);
  EXPECT_FALSE(win::FileExists(t / "NPQRVL32.dll"));
  ::FreeLibrary(none);
}

TEST(PluginInstall, FailedExtractionKeepsTheOldCopy) {
  TempFolder t;
  const std::string target = t / "NPQRVL32.dll";
  ASSERT_TRUE(::CopyFileA(Older(install::kPluginFileName).c_str(), target.c_str(), FALSE));
  const std::string before = Contents(target);
  HMODULE damaged =
      ::LoadLibraryExA(PathFromEnvironment("QRVL_DAMAGED_RESOURCES").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(damaged, nullptr);
  EXPECT_EQ(InstallPluginInDirsFrom(damaged, {t.Path()}), install::InstallResult::WriteFailed);
  EXPECT_EQ(Contents(target), before) << "the working older copy must survive";
  // Into an empty folder nothing half-written appears, and it is still a failure.
  TempFolder empty;
  EXPECT_EQ(InstallPluginInDirsFrom(damaged, {empty.Path()}), install::InstallResult::WriteFailed);
  EXPECT_FALSE(win::FileExists(empty / "NPQRVL32.dll"));
  ::FreeLibrary(damaged);
}

class ActiveX : public ::testing::Test {
 protected:
  void SetUp() override { ForgetActiveXRegistration(); }
  void TearDown() override { ForgetActiveXRegistration(); }
};

TEST_F(ActiveX, InstallRegistersAndWritesEveryEntry) {
  TempFolder t;
  const std::string folder = t / "IE\\Plugins";
  ASSERT_TRUE(ForceDirectories(folder));
  EXPECT_EQ(InstallActiveXControl(folder), install::InstallResult::Ok);
  const std::string ocx = folder + "\\QuorvelActiveX.ocx";
  EXPECT_EQ(Version(ocx), CarriedPluginVersion);
  // The control registered itself (regsvr32 was waited for).
  EXPECT_TRUE(install::SameFolder(GetRegisteredServerPath(std::string(install::kActiveXClassId)), ocx));
  const std::string progId(install::kActiveXProgId);
  EXPECT_TRUE(win::RegistryKey::Open(HKEY_CLASSES_ROOT, kClsidKey + "\\Control").Valid());
  EXPECT_TRUE(win::RegistryKey::Open(HKEY_CLASSES_ROOT, kClsidKey + "\\EnableFullPage\\.qrvl").Valid());
  EXPECT_TRUE(win::RegistryKey::Open(HKEY_CLASSES_ROOT, kClsidKey + "\\EnableFullPage\\.mp3qrvl").Valid());
  EXPECT_EQ(ClassesValue(progId + "\\DefaultIcon", ""), ProgramFolder() + "\\QuorvelActiveX.ocx,0");
  EXPECT_EQ(ClassesValue(progId + "\\shell", ""), "open");
  EXPECT_EQ(ClassesValue(progId + "\\shell\\open\\command", ""),
            "\"" + GetDefaultBrowserPath().value_or("<not text>") + "\" %1");
  EXPECT_EQ(ClassesValue("MIME\\DataBase\\Content Type\\application/x-Quorvel", "CLSID"), install::kActiveXClassId);
  EXPECT_EQ(ClassesValue("MIME\\DataBase\\Content Type\\application/x-Quorvel", "Extension"), "<missing>");
  for (const char* ext : {".qrvl", ".mp3qrvl"}) {
    EXPECT_EQ(ClassesValue(ext, ""), progId) << ext;
    EXPECT_EQ(ClassesValue(ext, "Content Type"), "application/x-Quorvel") << ext;
  }
  const auto setup =
      win::RegistryKey::Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\" +
                                                     std::string(install::kActiveXClassId));
  EXPECT_EQ(setup.ReadString("Version").Text, "n/a");  // no control beside the test program
  DWORD installed = 0, size = sizeof installed;
  EXPECT_EQ(
      ::RegQueryValueExA(setup.Get(), "IsInstalled", nullptr, nullptr, reinterpret_cast<BYTE*>(&installed), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(installed, 1u);
}

TEST_F(ActiveX, RegisteredCopyIsUpdatedWhereItIs) {
  TempFolder t;
  const std::string elsewhere = t / "elsewhere";
  ASSERT_TRUE(::CreateDirectoryA(elsewhere.c_str(), nullptr));
  const std::string registered = elsewhere + "\\QuorvelActiveX.ocx";
  ASSERT_TRUE(::CopyFileA(Older(install::kActiveXFileName).c_str(), registered.c_str(), FALSE));
  ASSERT_TRUE(RunRegsvr32(registered));
  ASSERT_TRUE(install::SameFolder(GetRegisteredServerPath(std::string(install::kActiveXClassId)), registered));
  const std::string given = t / "given";
  ASSERT_TRUE(::CreateDirectoryA(given.c_str(), nullptr));
  EXPECT_EQ(InstallActiveXControl(given), install::InstallResult::Ok);
  EXPECT_EQ(Version(registered), CarriedPluginVersion);
  EXPECT_FALSE(win::FileExists(given + "\\QuorvelActiveX.ocx"));
}

TEST_F(ActiveX, NewerControlStaysButTheEntriesAreWritten) {
  TempFolder t;
  const std::string ocx = t / "QuorvelActiveX.ocx";
  ASSERT_TRUE(::CopyFileA(Newer(install::kActiveXFileName).c_str(), ocx.c_str(), FALSE));
  EXPECT_EQ(InstallActiveXControl(t.Path() + "\\"), install::InstallResult::InstalledIsNewer);
  EXPECT_EQ(Version(ocx), kNewerVersion);
  EXPECT_TRUE(install::SameFolder(GetRegisteredServerPath(std::string(install::kActiveXClassId)), ocx));
  EXPECT_EQ(ClassesValue(".qrvl", ""), install::kActiveXProgId);
}

TEST_F(ActiveX, MissingArchiveIsReportedAndTheRestStillRuns) {
  TempFolder t;
  ASSERT_TRUE(::CopyFileA(Carried(install::kActiveXFileName).c_str(), (t / "QuorvelActiveX.ocx").c_str(), FALSE));
  HMODULE noControl =
      ::LoadLibraryExA(PathFromEnvironment("QRVL_DAMAGED_RESOURCES").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(noControl, nullptr);
  const install::InstallResult result = InstallActiveXControlFrom(noControl, t.Path());
  ::FreeLibrary(noControl);
  EXPECT_EQ(result, install::InstallResult::ArchiveUnavailable);
  EXPECT_EQ(install::MessageAfterCall(install::Browser::InternetExplorer, result, true), "Undefined error !");
  EXPECT_TRUE(
      install::SameFolder(GetRegisteredServerPath(std::string(install::kActiveXClassId)), t / "QuorvelActiveX.ocx"));
  EXPECT_EQ(ClassesValue(".mp3qrvl", "Content Type"), "application/x-Quorvel");
}

// The tool's own verdict counts: a file it cannot register (here our plug-in
// DLL, without the registration entry points, under the control's name)
// makes the call fail with the registration code, while the entries that the
// program writes itself are still put right. Of several failures the call
// reports the last: a newer file that stays (InstalledIsNewer) and then the
// tool's failure give the registration code too.
TEST_F(ActiveX, ControlTheToolCannotRegisterIsARegistrationFailure) {
  TempFolder t;
  const std::string unregistrable = t / "QuorvelActiveX.ocx";
  ASSERT_TRUE(::CopyFileA(Carried(install::kPluginFileName).c_str(), unregistrable.c_str(), FALSE));
  EXPECT_FALSE(RunRegsvr32(unregistrable));
  EXPECT_FALSE(RunRegsvr32(t / "no such control.ocx"));
  EXPECT_TRUE(RunRegsvr32(Carried(install::kActiveXFileName)));
  ForgetActiveXRegistration();

  // The copy in place stays: as current as the carried one, or newer.
  for (const auto& [source, version] : {std::pair{Carried(install::kPluginFileName), CarriedPluginVersion},
                                        std::pair{Newer(install::kPluginFileName), kNewerVersion}}) {
    ASSERT_TRUE(::CopyFileA(source.c_str(), unregistrable.c_str(), FALSE)) << version;
    EXPECT_EQ(InstallActiveXControl(t.Path()), install::InstallResult::RegistrationFailed) << version;
    EXPECT_EQ(Version(unregistrable), version);
    EXPECT_EQ(ClassesValue(".qrvl", "Content Type"), "application/x-Quorvel") << version;
  }
}

// The registration tool is started only when it would change something: the
// carried control, not written now, with every entry of its registration as
// the tool writes it, is left alone; the same control once more, or any other
// control in place, is registered again.
TEST_F(ActiveX, TheToolRunsOnlyWhenTheControlOrItsRegistrationIsNotCurrent) {
  TempFolder t;
  const std::string ocx = t / "QuorvelActiveX.ocx";
  const auto install = [&t](bool& toolStarted) {
    ActiveXInstallSteps steps;
    steps.RegistrationToolStarted = !toolStarted;  // shows that the call sets it
    const install::InstallResult result = InstallActiveXControlFrom(::GetModuleHandleA(nullptr), t.Path(), &steps);
    toolStarted = steps.RegistrationToolStarted;
    return result == install::InstallResult::Ok;
  };
  bool toolStarted = false;
  ASSERT_TRUE(install(toolStarted));
  EXPECT_TRUE(toolStarted) << "the control was written";
  EXPECT_TRUE(ControlRegistrationIsCurrent(ocx));
  EXPECT_FALSE(ControlRegistrationIsCurrent(t / "other\\QuorvelActiveX.ocx"));
  ASSERT_TRUE(install(toolStarted));
  EXPECT_FALSE(toolStarted) << "everything was current";
  EXPECT_TRUE(ControlRegistrationIsCurrent(ocx));
  EXPECT_EQ(ClassesValue(".qrvl", ""), install::kActiveXProgId) << "our own entries are still put right";

  // An older control in place is written, a newer one is kept: both are
  // registered again although their entries read back as current.
  for (auto [source, decision] :
       {std::pair{Older(install::kActiveXFileName), "older"}, std::pair{Newer(install::kActiveXFileName), "newer"}}) {
    ASSERT_TRUE(::CopyFileA(source.c_str(), ocx.c_str(), FALSE)) << decision;
    ASSERT_TRUE(ControlRegistrationIsCurrent(ocx)) << decision;
    ActiveXInstallSteps steps;
    static_cast<void>(InstallActiveXControlFrom(::GetModuleHandleA(nullptr), t.Path(), &steps));
    EXPECT_TRUE(steps.RegistrationToolStarted) << decision;
    EXPECT_TRUE(ControlRegistrationIsCurrent(ocx)) << decision;
  }
}

// Each entry of the control's registration, removed or changed, makes the
// next installation start the tool, and the tool puts it right.
TEST_F(ActiveX, AnEntryRemovedOrChangedIsRegisteredAgain) {
  const std::string progId(install::kActiveXProgId);
  const std::string server = kClsidKey + "\\InprocServer32";
  const std::string typeLibFile = kTypeLibKey + "\\1.0\\0\\" + (sizeof(void*) == 8 ? "win64" : "win32");
  enum class Damage { DeleteKey, DeleteValue, SetText, SetNumber };
  struct Case {
    std::string Key;
    const char* Name;
    Damage How;
    const char* Text;  // for SetText
  };
  const Case cases[] = {
      {server, nullptr, Damage::SetText, "C:\\elsewhere\\QuorvelActiveX.ocx"},
      {server, "ThreadingModel", Damage::DeleteValue, nullptr},
      {server, "ThreadingModel", Damage::SetText, "Both"},
      {kClsidKey, nullptr, Damage::SetText, "quorvelactiveform object"},
      {kClsidKey, nullptr, Damage::SetNumber, nullptr},
      {kClsidKey + "\\ProgID", nullptr, Damage::DeleteKey, nullptr},
      {kClsidKey + "\\TypeLib", nullptr, Damage::SetText, "{00000000-0000-0000-0000-000000000000}"},
      {progId, nullptr, Damage::DeleteValue, nullptr},
      {progId + "\\CLSID", nullptr, Damage::SetText, "{5D0C3A21-7E44-4B1F-9A60-2C8E11F0B7D4}"},
      {typeLibFile, nullptr, Damage::SetText, "C:\\elsewhere\\QuorvelActiveX.ocx"},
      {kTypeLibKey, nullptr, Damage::DeleteKey, nullptr},
      {kInterfaceKey + "\\TypeLib", nullptr, Damage::DeleteKey, nullptr},
  };
  TempFolder t;
  const std::string ocx = t / "QuorvelActiveX.ocx";
  ASSERT_EQ(InstallActiveXControl(t.Path()), install::InstallResult::Ok);
  ASSERT_TRUE(ControlRegistrationIsCurrent(ocx));
  for (const Case& c : cases) {
    const std::string name = c.Key + " " + (c.Name ? c.Name : "(default)");
    const std::string before = ClassesValue(c.Key, c.Name);
    if (c.How == Damage::DeleteKey) {
      ASSERT_TRUE(win::DeleteKeyTree(HKEY_CLASSES_ROOT, c.Key)) << name;
    } else {
      const auto key = win::RegistryKey::Create(HKEY_CLASSES_ROOT, c.Key);
      ASSERT_TRUE(key.Valid()) << name;
      const bool changed = c.How == Damage::DeleteValue ? key.DeleteValue(c.Name)
                           : c.How == Damage::SetText   ? key.WriteString(c.Name, c.Text)
                                                        : key.WriteNumber(c.Name, 1);
      ASSERT_TRUE(changed) << name;
    }
    EXPECT_FALSE(ControlRegistrationIsCurrent(ocx)) << name;
    ActiveXInstallSteps steps;
    EXPECT_EQ(InstallActiveXControlFrom(::GetModuleHandleA(nullptr), t.Path(), &steps), install::InstallResult::Ok)
        << name;
    EXPECT_TRUE(steps.RegistrationToolStarted) << name;
    EXPECT_EQ(ClassesValue(c.Key, c.Name), before) << name;
    EXPECT_TRUE(ControlRegistrationIsCurrent(ocx)) << name;
  }
}

// The values the registration stands on (the content type's class, each
// extension's class and content type) are either read back as written or the
// registration fails. A key that is created but cannot be opened again is no
// exception: an extension spelt with leading separators is created under its
// plain name, while opening that spelling once more fails.
TEST(ActiveXEntries, AVerifiedValueIsWrittenAndReadBackOrTheRegistrationFails) {
  const std::string classId = "{5D0C3A21-7E44-4B1F-9A60-2C8E11F0B7FF}", progId = "QuorvelTest.Verified";
  const std::string mime = "application/x-QuorvelVerifiedTest", contentType = "MIME\\DataBase\\Content Type\\" + mime;
  const auto forget = [&] {
    for (const std::string& key :
         {"CLSID\\" + classId, progId, contentType, std::string(".qrvlverified1"), std::string(".qrvlverified2")})
      ::RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                     ("SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\" + classId).c_str());
  };
  struct Forget {
    std::function<void()> Run;
    ~Forget() { Run(); }
  } cleanup{forget};
  for (const char* leading : {"", "\\", "\\\\"}) {
    forget();
    const std::string ext1 = std::string(leading) + ".qrvlverified1", ext2 = std::string(leading) + ".qrvlverified2";
    EXPECT_TRUE(RegisterActiveXForInternetExplorer(mime, ext1, ext2, "C:\\icons\\QuorvelActiveX.ocx", progId, classId))
        << ext1;
    EXPECT_EQ(ClassesValue(contentType, "CLSID"), classId) << ext1;
    for (const char* ext : {".qrvlverified1", ".qrvlverified2"}) {
      EXPECT_EQ(ClassesValue(ext, ""), progId) << ext1;
      EXPECT_EQ(ClassesValue(ext, "Content Type"), mime) << ext1;
    }
  }
}

TEST_F(ActiveX, EmptyFolderAndNoRegistrationTouchesNothing) {
  EXPECT_EQ(InstallActiveXControl(""), install::InstallResult::Ok);
  EXPECT_FALSE(win::RegistryKey::Open(HKEY_CLASSES_ROOT, ".qrvl").Valid());
}

// The control's objects as Internet Explorer meets them through COM: the class
// factory and the form each answer IUnknown and their own interface, refuse
// any other, and count their references.
TEST(ActiveXControl, ObjectsAnswerIUnknownAndTheirOwnInterfaceOnly) {
  const HMODULE control = ::LoadLibraryA(Carried(install::kActiveXFileName).c_str());
  ASSERT_NE(control, nullptr);
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
  const auto getClassObject =
      reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(::GetProcAddress(control, "DllGetClassObject")));
  const auto canUnloadNow =
      reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(::GetProcAddress(control, "DllCanUnloadNow")));
  ASSERT_TRUE(getClassObject && canUnloadNow);
  const std::wstring classIdText(install::kActiveXClassId.begin(), install::kActiveXClassId.end());
  CLSID classId{};
  ASSERT_EQ(::CLSIDFromString(classIdText.c_str(), &classId), S_OK);
  int notNull = 0;
  void* out = &notNull;  // a refusal must clear what it was given
  EXPECT_EQ(getClassObject(IID_IDispatch, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  ASSERT_NE(factory, nullptr);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(factory));
  if (unknown) unknown->Release();
  out = &notNull;
  EXPECT_EQ(factory->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  out = &notNull;
  EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);

  IDispatch* form = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&form)), S_OK);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(canUnloadNow(), S_FALSE) << "a form is alive";
  IUnknown* formUnknown = nullptr;
  ASSERT_EQ(form->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&formUnknown)), S_OK);
  EXPECT_EQ(formUnknown, static_cast<IUnknown*>(form));
  out = &notNull;
  EXPECT_EQ(form->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(form->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
  EXPECT_EQ(formUnknown->Release(), 1u) << "the answered interface was counted";
  EXPECT_EQ(form->Release(), 0u);
  EXPECT_EQ(canUnloadNow(), S_OK);
  factory->Release();
  ::FreeLibrary(control);
}

TEST(Discovery, BrowsersFromTheirRegistryEntries) {
  TempFolder t;
  for (const char* d :
       {"NS4\\Program\\Plugins", "Moz\\Plugins", "Fx1\\Plugins", "Fx2\\Plugins", "NSUsers\\Program\\Plugins"})
    ASSERT_TRUE(ForceDirectories(t / d));
  struct Cleanup {
    ~Cleanup() {
      for (const char* k : {"SOFTWARE\\Netscape", "SOFTWARE\\mozilla.org", "SOFTWARE\\Mozilla\\Mozilla Firefox"})
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, k);
    }
  } cleanup;
  SetInstallDirectory("SOFTWARE\\Netscape\\Netscape Navigator\\4.7", t / "NS4");
  SetInstallDirectory("SOFTWARE\\Netscape\\Netscape Navigator\\Users", t / "NSUsers");  // never a version
  SetInstallDirectory("SOFTWARE\\mozilla.org\\Mozilla\\1.7", t / "Moz");
  SetInstallDirectory("SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5", t / "Fx1");
  SetInstallDirectory("SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0", t / "Fx2\\");
  SetInstallDirectory("SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0b", t / "MOZ");  // the Mozilla folder again, other case
  SetInstallDirectory("SOFTWARE\\Mozilla\\Mozilla Firefox\\3.0", t / "gone");  // no such folder

  FolderList netscape;
  GetNetscapePluginDirs(netscape);
  EXPECT_EQ(netscape, FolderList{t / "NS4\\Program\\Plugins"});

  FolderList mozilla;
  GetMozillaPluginDirs(mozilla);
  GetFirefoxPluginDirs(mozilla);
  const FolderList expected{t / "Moz\\Plugins", t / "Fx1\\Plugins", t / "Fx2\\Plugins"};
  EXPECT_EQ(mozilla, expected);

  // A value of another type than text ends the discovery with an error.
  HKEY h = nullptr;
  ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\mozilla.org\\Mozilla\\1.8\\Main", 0, nullptr, 0, KEY_WRITE, nullptr,
                    &h, nullptr);
  const DWORD number = 7;
  ::RegSetValueExA(h, "Install Directory", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  ::RegCloseKey(h);
  FolderList again;
  EXPECT_THROW(GetMozillaPluginDirs(again), std::exception);
}

TEST(Discovery, OperaFromAppPathsOrThePluginPath) {
  ScopedRegistryDefault appPaths(
      HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Opera.exe", "C:\\Opera\\Opera.exe");
  HKEY h = nullptr;
  ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Opera.exe", 0,
                  KEY_WRITE, &h);
  const std::string path = "C:\\Program Files\\Opera";
  ::RegSetValueExA(h, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
  ::RegCloseKey(h);
  EXPECT_EQ(GetOperaPluginDir(), "C:\\Program Files\\Opera\\Program\\Plugins");  // not tested for existence
}

TEST(InstallFlow, CallsThatFailWithoutACodeAreNotPassedOverInSilence) {
  TempFolder t;
  const std::string opera = t / "Opera", netscape = t / "Netscape";
  for (const std::string& f : {opera, netscape}) ASSERT_TRUE(::CreateDirectoryA(f.c_str(), nullptr));
  const std::vector<install::InstallCall> calls{{install::Browser::Opera, {opera}},
                                                {install::Browser::Netscape, {netscape}}};
  // The plug-in itself carries no archive at all; the damaged module's archive does not extract.
  HMODULE noArchive = LoadResourcesOf(Carried(install::kPluginFileName));
  HMODULE damaged = LoadResourcesOf(PathFromEnvironment("QRVL_DAMAGED_RESOURCES"));
  ASSERT_NE(noArchive, nullptr);
  ASSERT_NE(damaged, nullptr);
  struct Case {
    HMODULE resources;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {noArchive, {"Undefined error !", "Undefined error !"}},
      {damaged,
       {"Opera loaded ! Please close Opera and try again.", "Netscape loaded ! Please close Netscape and try again."}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    EXPECT_FALSE(RunInstallCallsFrom(c.resources, calls, [&](std::string_view title, std::string_view message) {
      EXPECT_EQ(title, "Error...");
      shown.emplace_back(message);
    }));
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(win::FileExists(opera + "\\NPQRVL32.dll"));
    EXPECT_FALSE(win::FileExists(netscape + "\\NPQRVL32.dll"));
  }
  // The starter's run tells nobody, but still fails.
  EXPECT_FALSE(RunInstallCallsFrom(noArchive, calls, nullptr));
  ::FreeLibrary(noArchive);
  ::FreeLibrary(damaged);
}

TEST(InstallFlow, DiscoveryOfBothProgramsDiffersOnlyInNetscapesPluginsValue) {
  TempFolder t;
  for (const char* d : {"NS\\Plugins", "NSPlugins", "Moz\\Plugins"}) ASSERT_TRUE(ForceDirectories(t / d));
  struct Cleanup {
    ~Cleanup() {
      for (const char* k : {"SOFTWARE\\Netscape", "SOFTWARE\\mozilla.org", "SOFTWARE\\Mozilla\\Mozilla Firefox"})
        ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, k);
    }
  } cleanup;
  ScopedRegistryDefault noInternetExplorer(HKEY_CLASSES_ROOT, std::string(install::kInternetExplorerServerKey),
                                           std::nullopt);
  SetInstallDirectory("SOFTWARE\\Netscape\\Netscape\\7.1", t / "NS");
  SetRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape", "Plugins", t / "NSPlugins");
  SetInstallDirectory("SOFTWARE\\mozilla.org\\Mozilla\\1.7", t / "Moz");

  install::PluginFolders starter, installer;
  DiscoverPluginFolders(starter, NetscapePluginsValue::Ignore);
  DiscoverPluginFolders(installer, NetscapePluginsValue::Read);
  EXPECT_EQ(starter.InternetExplorer, "");
  EXPECT_EQ(starter.Netscape, FolderList{t / "NS\\Plugins"});
  EXPECT_EQ(installer.Netscape, (FolderList{t / "NS\\Plugins", t / "NSPlugins\\"}));  // as stored, with a separator
  EXPECT_EQ(starter.Mozilla, FolderList{t / "Moz\\Plugins"});
  EXPECT_EQ(installer.Mozilla, starter.Mozilla);

  // A value that is not text ends the discovery; what was found before it stays.
  HKEY h = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox\\2.0\\Main", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 7;
  ::RegSetValueExA(h, "Install Directory", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  ::RegCloseKey(h);
  install::PluginFolders partial;
  EXPECT_THROW(DiscoverPluginFolders(partial, NetscapePluginsValue::Read), std::exception);
  EXPECT_EQ(partial.Netscape, installer.Netscape);
  EXPECT_EQ(partial.Mozilla, installer.Mozilla);
}

TEST(ModuleFolder, WholeForALongProgramPath) {
  // A program in a folder of 257 characters with its separator, with a name
  // short enough for the whole path to stay within what a program can be
  // started from.
  TempFolder t;
  std::string folder = t.Path();
  while (folder.size() < 256) {
    folder += "\\" + std::string(std::min<size_t>(40, 256 - folder.size() - 1), 'd');
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  }
  ASSERT_EQ(folder.size(), 256u);
  const std::string program = folder + "\\t";
  ASSERT_TRUE(::CopyFileA(win::ProgramFileName().c_str(), program.c_str(), FALSE));
  const std::string report = t / "folder.txt";
  ASSERT_TRUE(::SetEnvironmentVariableA("QRVL_REPORT_MODULE_FOLDER", report.c_str()));
  std::optional<DWORD> exit;
  try {
    ChildProcess child(program);
    exit = child.WaitForExit(kWindowTimeout);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  ::SetEnvironmentVariableA("QRVL_REPORT_MODULE_FOLDER", nullptr);
  EXPECT_EQ(exit, 0u);
  EXPECT_EQ(ReadFileText(report), folder) << "the folder without a trailing separator";
}

TEST(FileOperations, LongNamesAndAttributes) {
  TempFolder t;
  ASSERT_TRUE(ForceDirectories(t / "Long Folder Name\\Inner"));
  EXPECT_EQ(ToLongPathName(t / "LONG FOLDER NAME\\inner\\missing.exe"), t / "Long Folder Name\\Inner\\missing.exe");
  EXPECT_EQ(ToLongPathName("C:\\"), "C:\\");
  EXPECT_EQ(ToLongPathName("C:"), "C:");
  WriteFile(t / "f.dll", "x");
  ::SetFileAttributesA((t / "f.dll").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  ClearReadOnlyAndHidden(t / "f.dll");
  EXPECT_EQ(::GetFileAttributesA((t / "f.dll").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  ClearReadOnlyAndHidden(t / "nothing.dll");  // never fails
}
