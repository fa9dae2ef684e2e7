#include <gtest/gtest.h>

#include "install/InstallerRun.h"

using namespace qrvl::install;

using Folders = std::vector<std::string>;

TEST(InstallerList, SortedIgnoringCaseFirstSpellingWins) {
  const Folders list = InstallerFolderList("C:\\IE\\Plugins", "c:\\opera\\program\\plugins",
                                           {"D:\\Netscape\\Plugins", "c:\\ie\\PLUGINS"},
                                           {"b:\\Moz\\Plugins", "D:\\NETSCAPE\\plugins", "a:\\Fx\\Plugins"});
  const Folders expected{"a:\\Fx\\Plugins", "b:\\Moz\\Plugins", "C:\\IE\\Plugins", "c:\\opera\\program\\plugins",
                         "D:\\Netscape\\Plugins"};
  EXPECT_EQ(list, expected);
  EXPECT_TRUE(InstallerFolderList("", "", {}, {}).empty());
}

TEST(InstallerRun, CallsInListOrderThenBatches) {
  const std::string ie = "C:\\IE\\Plugins", opera = "C:\\Opera\\Program\\Plugins";
  const Folders netscape{"D:\\NS\\Plugins", "D:\\Shared\\Plugins", "C:\\IE\\Plugins"};
  const Folders mozilla{"d:\\shared\\plugins", "E:\\Fx\\Plugins", "C:\\Opera\\Program\\Plugins"};
  const std::vector<ListItem> items{
      {"C:\\IE\\Plugins", true}, {"C:\\Opera\\Program\\Plugins", true}, {"D:\\NS\\Plugins", true},
      {"d:\\shared\\plugins", true}, {"E:\\Fx\\Plugins", true}};
  const auto calls = PlanInstallRun(items, ie, opera, netscape, mozilla);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Target, Browser::InternetExplorer);
  EXPECT_EQ(calls[0].Folders, Folders{ie});
  EXPECT_EQ(calls[1].Target, Browser::Opera);
  // The shared folder goes into both batches; the Internet Explorer and Opera
  // folders into none, although discoveries returned them.
  EXPECT_EQ(calls[2].Target, Browser::Mozilla);
  EXPECT_EQ(calls[2].Folders, (Folders{"d:\\shared\\plugins", "E:\\Fx\\Plugins"}));
  EXPECT_EQ(calls[3].Target, Browser::Netscape);
  EXPECT_EQ(calls[3].Folders, (Folders{"D:\\NS\\Plugins", "d:\\shared\\plugins"}));
}

TEST(InstallerRun, UncheckedItemsAndNothingChecked) {
  const std::vector<ListItem> items{{"C:\\IE\\Plugins", false}, {"D:\\NS\\Plugins", true}};
  const auto calls = PlanInstallRun(items, "C:\\IE\\Plugins", "", {"D:\\NS\\Plugins"}, {});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Target, Browser::Netscape);
  EXPECT_TRUE(PlanInstallRun({{"D:\\NS\\Plugins", false}}, "", "", {"D:\\NS\\Plugins"}, {}).empty());
  EXPECT_TRUE(PlanInstallRun({}, "", "", {}, {}).empty());
}

TEST(InstallerRun, MessagesFollowFailedCallsOnly) {
  const std::vector<InstallCall> calls{{Browser::InternetExplorer, {"ie"}}, {Browser::Opera, {"op"}},
                                       {Browser::Mozilla, {"m"}}, {Browser::Netscape, {"n"}}};
  struct Case {
    std::vector<CallResult> results;
    std::vector<std::string> shown;
    bool succeeded;
  };
  const Case cases[] = {
      {{{true, 0}, {true, 0}, {true, 0}, {true, 0}}, {}, true},
      {{{false, -3}, {true, 0}, {true, 0}, {true, 0}},
       {"Installed ActiveX for Internet Explorer is newer than the version you are trying to install !"}, false},
      {{{true, 0}, {false, -1}, {false, -2}, {true, 0}},
       {"Insufficient directory rights to install the software for Opera !",
        "Mozilla loaded ! Please close Mozilla and try again."},
       false},
      // A failure without a code shows nothing but still fails the run; a
      // code outside the table shows nothing either.
      {{{false, 0}, {false, -9}, {false, -4}, {false, -5}},
       {"Insufficient user rights to install the software for Mozilla !", "Undefined error !"}, false},
  };
  for (const Case& c : cases) {
    size_t i = 0;
    std::vector<std::string> shown;
    const bool ok = ExecuteInstallRun(
        calls, [&](const InstallCall&) { return c.results[i++]; },
        [&](std::string_view title, std::string_view message) {
          EXPECT_EQ(title, "Error...");
          shown.emplace_back(message);
        });
    EXPECT_EQ(i, calls.size()) << "every call is made";
    EXPECT_EQ(ok, c.succeeded);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(InstallerRun, MessageTable) {
  EXPECT_EQ(InstallFailureMessage(Browser::Netscape, -2), "Netscape loaded ! Please close Netscape and try again.");
  EXPECT_EQ(InstallFailureMessage(Browser::Opera, -3),
            "Installed Plugin for Opera is newer than the version you are trying to install !");
  EXPECT_EQ(InstallFailureMessage(Browser::InternetExplorer, -4),
            "Insufficient user rights to install the software for Internet Explorer !");
  EXPECT_EQ(InstallFailureMessage(Browser::Mozilla, 0), "");
  EXPECT_EQ(InstallFailureMessage(Browser::Mozilla, -6), "");
  EXPECT_EQ(InstallFailureMessage(Browser::Mozilla, 1), "");
}
