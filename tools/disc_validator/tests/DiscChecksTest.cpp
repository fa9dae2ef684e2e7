// The checks of a whole disc: the program files at its root and what they
// carry, the autorun file, and the names as the disc's file system holds them.
#include <gtest/gtest.h>

#include <functional>

#include "Autorun.h"
#include "DiscChecks.h"
#include "FindingsText.h"
#include "ProgramFile.h"
#include "TestCourse.h"
#include "TestProgram.h"

using namespace qrvl;
using namespace qrvl::discvalidator;
using namespace qrvl::discvalidator::test;

// Both the 32-bit and the 64-bit layout of the same starter spec must read back alike: the
// machine, not a DLL, the GUI subsystem, the RcData resources by id with their exact bytes, a
// missing id 3, and the version strings.
TEST(ProgramFile, ReadsMachineKindAndResourcesOfBothFormats) {
  for (uint16_t machine : {kMachineI386, kMachineAmd64}) {
    ProgramSpec spec = StarterSpec();
    spec.Machine = machine;
    const std::vector<uint8_t> bytes = Program(spec);
    const tools::Outcome<ProgramFile> read = ReadProgramFile(bytes);
    ASSERT_TRUE(read) << machine << ": " << read.Message();
    const ProgramFile& p = *read;
    EXPECT_EQ(p.Machine, machine);
    EXPECT_FALSE(p.IsDll);
    EXPECT_EQ(p.Subsystem, kSubsystemGui);
    ASSERT_TRUE(p.Resource(kResourceRcData, 1));
    const auto archive = p.Resource(kResourceRcData, 2);
    ASSERT_TRUE(archive);
    // operator[] works on the local spec copy; the key already exists, so nothing is inserted.
    const std::vector<uint8_t> expected = spec.Resources[{kResourceRcData, 2}];
    EXPECT_EQ(std::vector<uint8_t>(archive->begin(), archive->end()), expected);
    EXPECT_FALSE(p.Resource(kResourceRcData, 3));
    const auto version = p.Resource(kResourceVersion, 1);
    ASSERT_TRUE(version);
    EXPECT_EQ(VersionString(*version, "ProductName"), "Quorvel CD-Start");
    // StarterSpec's version resource holds only ProductName. The version number is in the Extra
    // bytes at the file's end, not in a version string.
    EXPECT_EQ(VersionString(*version, "ProductVersion"), std::nullopt);
  }
}

TEST(ProgramFile, ACutOffOrForeignFileIsAnErrorNotACrash) {
  ProgramSpec spec = StarterSpec();
  // Without Extra, the last byte belongs to the resource data, so every shorter prefix cuts into
  // something the headers describe. Trailing Extra bytes could be cut while the program still read
  // as whole, and the loop expects every prefix refused.
  spec.Extra.clear();  // the file ends with the last resource's data
  const std::vector<uint8_t> whole = Program(spec);
  // Cut anywhere: headers, directories, data. A file cut inside what it
  // describes is refused; the bytes are never read past their end.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    const tools::Outcome<ProgramFile> read = ReadProgramFile(cut);
    EXPECT_FALSE(read) << n;
    EXPECT_NE(read.Message(), "") << n;
  }
  // Bytes that do not begin with "MZ" are refused at the first check.
  EXPECT_EQ(ReadProgramFile(std::vector<uint8_t>(100, 'x')).Message(), "not a Windows program (no MZ header)");
  std::vector<uint8_t> dos = whole;
  // Program stores 0x40 at offset 0x3C as the PE header's offset and writes "PE" there, so
  // changing byte 0x40 keeps the MZ header but loses the PE signature.
  dos[0x40] = 'N';  // a DOS program's "NE"/no PE header
  EXPECT_EQ(ReadProgramFile(dos).Message(), "not a Windows program (no PE header; a DOS program or a damaged file)");
}

TEST(ProgramFile, AResourceTreeThatLoopsIsRefused) {
  ProgramSpec spec;
  spec.Resources[{kResourceRcData, 1}] = {1, 2, 3};
  std::vector<uint8_t> b = Program(spec);
  // The type entry of the root points back at the root itself.
  const size_t rootEntryTarget = 0x200 + 16 + 4;
  bytes::PutLe32(b, rootEntryTarget, 0x80000000u);
  EXPECT_EQ(ReadProgramFile(b).Message(), "the resources are damaged");
}

TEST(ProgramFile, VersionStringsOfADamagedBlockAreNotThere) {
  std::vector<uint8_t> v = VersionResource({{"ProductVersion", "1.7.9.116"}});
  EXPECT_EQ(VersionString(v, "ProductVersion"), "1.7.9.116");
  EXPECT_EQ(VersionString(v, "FileVersion"), std::nullopt);
  // Every prefix must fail to give the value; nullopt or any other result passes.
  for (size_t n = 0; n < v.size(); ++n) {
    const std::vector<uint8_t> cut(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(VersionString(cut, "ProductVersion"), "1.7.9.116") << n;
  }
  // The first 16 bits of a version block are its length (VersionBlock writes them last), so 0xFFFF
  // claims more bytes than the block has.
  bytes::PutLe16(v, 0, 0xFFFF);  // a length past the end
  EXPECT_EQ(VersionString(v, "ProductVersion"), std::nullopt);
}

namespace {

using DiscChange = std::function<void(MemoryDiscFiles&)>;

MemoryDiscFiles DiscWithPrograms() {
  MemoryDiscFiles f;
  f.Files[kDiscStarter] = Program(StarterSpec());
  f.Files[kDiscInstaller] = Program(StarterSpec("1.7.9.174"));
  return f;
}

// The starter replaced by one made from its spec changed by `change`.
DiscChange StarterWith(std::function<void(ProgramSpec&)> change) {
  return [change](MemoryDiscFiles& f) {
    ProgramSpec s = StarterSpec();
    change(s);
    f.Files[kDiscStarter] = Program(s);
  };
}

// The starter with other bytes in one of the resources that carry the components.
DiscChange StarterCarrying(uint32_t resource, std::vector<uint8_t> bytes) {
  // Only the RcData entry with that id is replaced; the version resource and Extra stay as
  // StarterSpec makes them.
  return StarterWith([resource, bytes](ProgramSpec& s) { s.Resources[{kResourceRcData, resource}] = bytes; });
}

}  // namespace

TEST(DiscPrograms, TheStarterAndInstallerAndWhatTheyCarry) {
  using Case = ChangeCase<MemoryDiscFiles>;
  // A DLL spec with no resources at all gives a component that carries no version resource, so no
  // ProductVersion can be found in it.
  ProgramSpec versionless;
  versionless.Dll = true;
  const Case cases[] = {
      {"both sound", [](MemoryDiscFiles&) {}, "", ""},
      {"no installer", [](MemoryDiscFiles& f) { f.Files.erase(kDiscInstaller); }, "", ""},
      {"no starter", [](MemoryDiscFiles& f) { f.Files.erase(kDiscStarter); },
       "\\Start.exe is not at the disc's root: the disc cannot start the course", ""},
      {"unreadable starter", [](MemoryDiscFiles& f) { f.Unreadable.insert(kDiscStarter); },
       "\\Start.exe cannot be read", ""},
      {"a text file", [](MemoryDiscFiles& f) { f.Put(kDiscStarter, "MZ but no more"); },
       "\\Start.exe is not a Windows program (no MZ header)", ""},
      {"64-bit starter", StarterWith([](ProgramSpec& s) { s.Machine = kMachineAmd64; }),
       "\\Start.exe is a 64-bit x64 program, which 32-bit Windows cannot start: the disc needs the 32-bit release "
       "build",
       ""},
      {"64-bit installer",
       [](MemoryDiscFiles& f) {
         ProgramSpec s = StarterSpec("1.7.9.174");
         s.Machine = kMachineAmd64;
         f.Files[kDiscInstaller] = Program(s);
       },
       "\\QuorvelPlayerInstaller.exe is a 64-bit x64 program", ""},
      {"a DLL", StarterWith([](ProgramSpec& s) { s.Dll = true; }), "\\Start.exe is a DLL, not a program", ""},
      {"a console program", StarterWith([](ProgramSpec& s) { s.Subsystem = kSubsystemConsole; }), "",
       "\\Start.exe is not a windowed program"},
      {"no resource 2", StarterWith([](ProgramSpec& s) {
         s.Resources.erase({kResourceRcData, 2});
       }),
       "\\Start.exe resource 2 (QuorvelActiveX.ocx) is missing: the program cannot install that player component", ""},
      {"resource 1 no zip", StarterCarrying(1, {'P', 'K', 1, 2}),
       "\\Start.exe resource 1 (NPQRVL32.dll) does not give the component", ""},
      {"the wrong member", StarterCarrying(1, ComponentArchive("npqrvl32.dll.bak", Component("1.7.9.116"))),
       "\\Start.exe resource 1 (NPQRVL32.dll) does not give the component: ", ""},
      {"a 64-bit component",
       StarterCarrying(2, ComponentArchive("QuorvelActiveX.ocx", Component("1.7.9.116", kMachineAmd64))),
       "\\Start.exe resource 2 (QuorvelActiveX.ocx) is not a 32-bit DLL (64-bit x64)", ""},
      {"a component without version", StarterCarrying(1, ComponentArchive("NPQRVL32.dll", Program(versionless))),
       "\\Start.exe resource 1 (NPQRVL32.dll) has no ProductVersion", ""},
      {"two versions", StarterCarrying(2, ComponentArchive("QuorvelActiveX.ocx", Component("1.7.9.117"))), "",
       "\\Start.exe carries the two player components in different versions (1.7.9.116, 1.7.9.117)"},
      {"a version the program does not name", StarterWith([](ProgramSpec& s) { s.Extra = "1.7.9.115"; }), "",
       "\\Start.exe does not name version 1.7.9.116 of its components"},
  };
  // For each case, the change is applied to a copy of the sound disc and the lambda runs
  // CheckDiscPrograms on it.
  ExpectFindingsOfChanges(cases, DiscWithPrograms(),
                          [](MemoryDiscFiles& f, const Case&, Findings& out) { CheckDiscPrograms(f, out); });
  // The sound disc is checked once more, for the info lines that name each carried component, its
  // version and the resource that holds it.
  MemoryDiscFiles f = DiscWithPrograms();
  Findings out;
  CheckDiscPrograms(f, out);
  const std::string infos = Lines(out, Severity::Info);
  EXPECT_TRUE(Has(infos, "\\Start.exe carries NPQRVL32.dll version \"1.7.9.116\" (resource 1)")) << infos;
  EXPECT_TRUE(Has(infos, "\\Start.exe carries QuorvelActiveX.ocx version \"1.7.9.116\" (resource 2)")) << infos;
  EXPECT_TRUE(Has(infos, "\\QuorvelPlayerInstaller.exe carries QuorvelActiveX.ocx version \"1.7.9.174\"")) << infos;
}

// Each case writes only autorun.inf over one fixed disc that holds the starter, a copy of it under
// another name, a 64-bit program and a page that is not a program, so every kind of open= target
// the cases name is present. The second case shows that reading accepts a comment line, any letter
// case in section and key, spaces around '=', a quoted name with arguments, and a leading
// backslash.
TEST(Autorun, WhatWindowsStartsFromTheDisc) {
  const std::vector<uint8_t> starter = Program(StarterSpec());
  struct Case {
    const char* name;
    const char* autorun;  // nullptr: no file
    const char* error;
    const char* warning;
  } cases[] = {
      {"ours", "[autorun]\r\nopen=Start.exe\r\nicon=Start.exe,0\r\nlabel=Quorvel CD-Start\r\n", "", ""},
      {"other spellings", "; comment\n[AutoRun]\nOPEN = \"Start.exe\" /x\nIcon=\\Start.exe\n", "", ""},
      {"none", nullptr, "\\autorun.inf is missing: Windows starts nothing when the disc is inserted", ""},
      {"no section", "open=Start.exe\n", "\\autorun.inf has no [autorun] section", ""},
      {"no open", "[autorun]\nicon=Start.exe,0\n", "\\autorun.inf has no open= entry", ""},
      {"open in another section", "[other]\nopen=Start.exe\n[autorun]\nlabel=x\n", "has no open= entry", ""},
      {"a missing program", "[autorun]\nopen=Setup.exe\n", "\\autorun.inf starts \\Setup.exe, which is not on the disc",
       ""},
      {"not a program", "[autorun]\nopen=help\\help.html\n",
       "\\autorun.inf starts \\help\\help.html, which is not a Windows program", ""},
      {"64-bit", "[autorun]\nopen=Start64.exe\n", "\\autorun.inf starts \\Start64.exe, which is a 64-bit x64 program",
       ""},
      {"another program", "[autorun]\nopen=Other.exe\n", "", "\\autorun.inf starts \\Other.exe, not the starter"},
      {"icon missing", "[autorun]\nopen=Start.exe\nicon=Disc.ico\n", "", "the icon \"Disc.ico\" is not on the disc"},
  };
  for (const Case& c : cases) {
    MemoryDiscFiles f;
    f.Files[kDiscStarter] = starter;
    // Other.exe has the starter's very bytes, so its warning can come only from its name.
    f.Files["\\Other.exe"] = starter;
    ProgramSpec wide = StarterSpec();
    wide.Machine = kMachineAmd64;
    f.Files["\\Start64.exe"] = Program(wide);
    f.Put("\\help\\help.html", "<html></html>");
    // A nullptr leaves the disc without autorun.inf.
    if (c.autorun != nullptr) f.Put(kDiscAutorun, c.autorun);
    Findings out;
    CheckAutorun(f, out);
    ExpectFindings(out, c.name, c.error, c.warning);
  }
}

// What MakeAutorun writes must read back into the same entries, and the open and icon values must
// lead to the starter's path. A quoted path keeps its spaces, has '/' turned into '\', and loses
// the arguments after the quote.
TEST(Autorun, TheFileWeWriteReadsBack) {
  const AutorunEntries a = ReadAutorun(MakeAutorun("Quorvel Espanol"));
  EXPECT_TRUE(a.HasSection);
  EXPECT_EQ(a.Open, "Start.exe");
  EXPECT_EQ(a.Icon, "Start.exe,0");
  EXPECT_EQ(a.Label, "Quorvel Espanol");
  EXPECT_EQ(AutorunProgramPath(*a.Open), kDiscStarter);
  EXPECT_EQ(AutorunIconPath(*a.Icon), kDiscStarter);
  EXPECT_EQ(AutorunProgramPath("\"Sub Dir/Run Me.exe\" -x"), "\\Sub Dir\\Run Me.exe");
}

// Level 1 makes 8.3 names in capitals, with '_' for any other character and only the last dot
// kept: "a.b.c.txt" gives A_B_C.TXT, and "html" becomes HTM. Level 2 keeps up to 31 characters in
// all, so the long name becomes 26 characters plus ".HTML". Joliet keeps letter case and dots,
// swaps ';' and '?' for '_', and stops at 64 characters.
TEST(DiscNames, TheNamesFileSystemsMake) {
  struct Case {
    const char* name;
    const char* joliet;
    const char* level1;
    const char* level2;
  } cases[] = {
      {"MainStart.jpg", "MainStart.jpg", "MAINSTAR.JPG", "MAINSTART.JPG"},
      {"QuorvelPlayerInstaller.exe", "QuorvelPlayerInstaller.exe", "QUORVELP.EXE", "QUORVELPLAYERINSTALLER.EXE"},
      {"odd;name?.html", "odd_name_.html", "ODD_NAME.HTM", "ODD_NAME_.HTML"},
      {"a.b.c.txt", "a.b.c.txt", "A_B_C.TXT", "A_B_C.TXT"},
      {"Lexicon", "Lexicon", "LEXICON", "LEXICON"},
      {"caf\xC3\xA9.html", "caf\xC3\xA9.html", "CAF_.HTM", "CAF_.HTML"},
      // Bytes that are no UTF-8: one "_" for each byte refused (a cut-off
      // sequence, an overlong "/", a surrogate), never a character they
      // seem to encode.
      {"end\xE2\x82", "end__", "END__", "END__"},
      {"x\xC0\xAF.txt", "x__.txt", "X__.TXT", "X__.TXT"},
      {"s\xED\xA0\x80.txt", "s___.txt", "S___.TXT", "S___.TXT"},
      {"a-very-long-name-for-a-page-of-the-course-that-goes-on-and-on-and-on.html",
       "a-very-long-name-for-a-page-of-the-course-that-goes-on-and-on-an", "A_VERY_L.HTM",
       "A_VERY_LONG_NAME_FOR_A_PAG.HTML"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JolietName(c.name), c.joliet) << c.name;
    EXPECT_EQ(Iso9660Name(c.name, 1), c.level1) << c.name;
    EXPECT_EQ(Iso9660Name(c.name, 2), c.level2) << c.name;
  }
}

// A plain list gives no finding. Each case then adds one path and expects exactly one warning
// naming the part at fault: for "\media;1\x.wav" that is the directory "\media;1", and a control
// byte is shown as "\x01". In the last case the letter-case clash lies between two directories,
// \UI\IMAGES and \UI\images.
TEST(DiscNames, BeforeWritingNamesJolietWouldChangeOrWindowsCannotTellApart) {
  const DiscPaths plain = {"\\Start.exe", "\\UI\\images\\MainStart.jpg", "\\content\\test\\start.html"};
  Findings out;
  CheckNamesForJoliet(plain, out);
  ExpectFindings(out, "plain", "", "");

  struct Case {
    const char* path;
    const char* warning;
  } cases[] = {
      {"\\content\\a-very-long-name-for-a-page-of-the-course-that-goes-on-and-on-and-on.html",
       "\\content\\a-very-long-name-for-a-page-of-the-course-that-goes-on-and-on-and-on.html: Joliet keeps at most "
       "64 characters of a name: links to it will not find it"},
      {"\\content\\what?.html", "\\content\\what?.html: Joliet cannot hold \"?\" in a name (it writes \"_\")"},
      {"\\media;1\\x.wav", "\\media;1: Joliet cannot hold \";\" in a name"},
      {"\\content\\line\x01.html", "\\content\\line\\x01.html: Joliet cannot hold U+0001 in a name"},
      {"\\content\\bad\xC3.html", "Joliet cannot hold bytes that are no UTF-8 in a name"},
      {"\\content\\slash\xC0\xAF.html", "Joliet cannot hold bytes that are no UTF-8 in a name"},
      {"\\content\\emoji\xF0\x9F\x98\x80.html", "Joliet cannot hold U+1F600 in a name"},
      {"\\UI\\IMAGES\\extra.jpg",
       "names that differ only in letter case: \\UI\\IMAGES, \\UI\\images: Windows finds "
       "only one of them"},
  };
  for (const Case& c : cases) {
    DiscPaths paths = plain;
    paths.push_back(c.path);
    Findings found;
    CheckNamesForJoliet(paths, found);
    ExpectFindings(found, c.path, "", c.warning);
    // Exactly one warning is expected, so the bad path must not also set off a second finding,
    // such as one for letter case.
    EXPECT_EQ(found.Count(Severity::Warning), 1u) << c.path << Lines(found, Severity::Warning);
  }
}

TEST(DiscNames, OnAnImageTheStarterNamesAreFoundOrTheirChangedFormIsNamed) {
  // The disc of a writer that made ISO 9660 level 1 names and no Joliet.
  const DiscPaths level1 = {"\\START.EXE", "\\AUTORUN.INF", "\\UI\\IMAGES\\MAINSTAR.JPG", "\\UI\\IMAGES\\MAIN.JPG",
                            "\\UI\\TEXTS\\UI.TXT"};
  Findings out;
  CheckNeededNames(level1, NameTree::Iso9660, out);
  const std::string errors = Lines(out, Severity::Error);
  EXPECT_TRUE(Has(errors,
                  "\\UI\\images\\MainStart.jpg is on the disc only as \\UI\\IMAGES\\MAINSTAR.JPG (ISO 9660 "
                  "changed the name): the starter's path does not find it"))
      << errors;
  EXPECT_EQ(out.Count(Severity::Error), 1u) << errors;  // the others are there, letter case aside
  // On the ISO 9660 tree, the lack of Joliet names is itself a warning.
  EXPECT_TRUE(Has(Lines(out, Severity::Warning), "the image has no Joliet names"));

  // Level 2 keeps these names whole: Windows finds them, letter case aside.
  const DiscPaths level2 = {"\\START.EXE", "\\UI\\IMAGES\\MAINSTART.JPG", "\\LEXICON\\LEXICON.DBF"};
  Findings found;
  CheckNeededNames(level2, NameTree::Iso9660, found);
  EXPECT_EQ(found.Count(Severity::Error), 0u) << Lines(found, Severity::Error);

  Findings joliet;
  // Joliet names spelled as the starter spells them give no finding.
  CheckNeededNames({"\\Start.exe", "\\UI\\images\\MainStart.jpg"}, NameTree::Joliet, joliet);
  ExpectFindings(joliet, "joliet", "", "");
}
