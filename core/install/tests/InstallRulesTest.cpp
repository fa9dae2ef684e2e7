/*
 * Tests the string rules of InstallRules, each case pinning one edge of separators, case folding,
 * quotes or file naming with literal input and expected output.
 */
#include <gtest/gtest.h>

#include "install/InstallRules.h"

using namespace qrvl::install;

TEST(InstallRules, CandidateFolders) {
  EXPECT_EQ(CandidateFolder("C:\\Netscape", "Program\\Plugins"), "C:\\Netscape\\Program\\Plugins");
  // The trailing "/" counts as a separator, so no backslash is added and the result mixes both
  // kinds.
  EXPECT_EQ(CandidateFolder("C:\\Netscape/", "Program\\Plugins"), "C:\\Netscape/Program\\Plugins");
  EXPECT_EQ(CandidateFolder("C:\\Moz\\", "Plugins"), "C:\\Moz\\Plugins");
  EXPECT_EQ(CandidateFolder("", "Plugins"), "");
}

TEST(InstallRules, FolderListKeepsTheFirstSpelling) {
  std::vector<std::string> list{"C:\\Given\\Plugins"};
  EXPECT_FALSE(AppendFolderIfNew(list, "c:\\GIVEN\\plugins"));
  EXPECT_TRUE(AppendFolderIfNew(list, "C:\\Moz\\Plugins"));
  EXPECT_FALSE(AppendFolderIfNew(list, "C:\\MOZ\\PLUGINS"));
  EXPECT_TRUE(AppendFolderIfNew(list, "C:\\Moz\\Plugins\\"));  // a trailing separator differs
  // Separators are not normalised either, so the forward-slash spelling is a new folder.
  EXPECT_TRUE(AppendFolderIfNew(list, "C:/Moz/Plugins"));
  const std::vector<std::string> expected{"C:\\Given\\Plugins", "C:\\Moz\\Plugins", "C:\\Moz\\Plugins\\",
                                          "C:/Moz/Plugins"};
  EXPECT_EQ(list, expected);
  EXPECT_FALSE(SameFolder("C:\\\xe9", "C:\\\xc9"));  // only a to z are folded
}

TEST(InstallRules, RegisteredPaths) {
  struct Case {
    const char* value;
    const char* stripped;
    const char* folder;
  };
  const Case cases[] = {
      {"\"C:\\PROGRA~1\\INTERN~1\\iexplore.exe\"", "C:\\PROGRA~1\\INTERN~1\\iexplore.exe", "C:\\PROGRA~1\\INTERN~1\\"},
      {"C:\\IE\\iexplore.exe\"", "C:\\IE\\iexplore.exe", "C:\\IE\\"},  // closing quote only
      {"C:iexplore.exe", "C:iexplore.exe", "C:"},
      {"iexplore.exe", "iexplore.exe", ""},
      {"\"", "", ""},
  };
  for (const Case& c : cases) {
    // A lone quote loses its leading quote first, which leaves nothing for the trailing check.
    EXPECT_EQ(StripEnclosingQuotes(c.value), c.stripped) << c.value;
    // Each stripped path goes through FolderPart, as a registered program path would; a ':' ends
    // the folder as well as a backslash.
    EXPECT_EQ(FolderPart(c.stripped), c.folder) << c.value;
  }
}

TEST(InstallRules, QuotedProgram) {
  EXPECT_EQ(ExtractQuotedProgram("\"C:\\Program Files\\Mozilla Firefox\\firefox.exe\" -url \"%1\""),
            "C:\\Program Files\\Mozilla Firefox\\firefox.exe");
  // Without a closing quote the program runs to the end of the command.
  EXPECT_EQ(ExtractQuotedProgram("\"C:\\x.exe"), "C:\\x.exe");
  // A command shorter than two characters gives nothing.
  EXPECT_EQ(ExtractQuotedProgram("\""), "");
  EXPECT_EQ(ExtractQuotedProgram(""), "");
}

TEST(InstallRules, TargetFiles) {
  EXPECT_EQ(PluginTargetFile("C:\\Moz\\Plugins"), "C:\\Moz\\Plugins\\NPQRVL32.dll");
  EXPECT_EQ(PluginTargetFile("C:\\Opera\\"), "C:\\Opera\\\\NPQRVL32.dll");  // always inserted
  EXPECT_EQ(ActiveXTargetFile("C:\\IE\\Plugins"), "C:\\IE\\Plugins\\QuorvelActiveX.ocx");
  EXPECT_EQ(ActiveXTargetFile("C:\\IE\\Plugins\\"), "C:\\IE\\Plugins\\QuorvelActiveX.ocx");
  EXPECT_EQ(ActiveXTargetFile("C:\\IE\\Plugins/"), "C:\\IE\\Plugins/\\QuorvelActiveX.ocx");
}

TEST(InstallRules, InternetExplorerServerKeyIsPutTogetherWhole) {
  // Checks that the compile-time concatenation in the header fills the whole array with the three
  // parts in order.
  EXPECT_EQ(kInternetExplorerServerKey, "CLSID\\" + std::string(kInternetExplorerClassId) + "\\LocalServer32");
}
