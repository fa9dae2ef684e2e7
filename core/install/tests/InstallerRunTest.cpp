/*
 * Tests the windowless install logic: the folder list the installer shows, the calls a run makes
 * for checked items or at start-up, and the messages a run reports. Lambdas fake the install calls
 * by returning scripted InstallResult values in call order. Other lambdas record what the report
 * receives, so each case checks the success flag and the exact messages.
 */
#include <gtest/gtest.h>

#include "install/InstallerRun.h"

using namespace qrvl::install;

using Folders = std::vector<std::string>;

TEST(InstallerList, SortedIgnoringCaseFirstSpellingWins) {
  // PluginFolders is brace-initialised in member order: Internet Explorer, Opera, the Netscape
  // list, then the Mozilla list.
  const Folders list = InstallerFolderList({"C:\\IE\\Plugins",
                                            "c:\\opera\\program\\plugins",
                                            {"D:\\Netscape\\Plugins", "c:\\ie\\PLUGINS"},
                                            {"b:\\Moz\\Plugins", "D:\\NETSCAPE\\plugins", "a:\\Fx\\Plugins"}});
  // "c:\ie\PLUGINS" and "D:\NETSCAPE\plugins" are dropped as case variants of folders found
  // earlier. The rest sort on their upper-cased form, so "a:" and "b:" come before "C:".
  const Folders expected{"a:\\Fx\\Plugins", "b:\\Moz\\Plugins", "C:\\IE\\Plugins", "c:\\opera\\program\\plugins",
                         "D:\\Netscape\\Plugins"};
  EXPECT_EQ(list, expected);
  EXPECT_TRUE(InstallerFolderList({}).empty());
}

TEST(InstallerRun, CallsInListOrderThenBatches) {
  const std::string ie = "C:\\IE\\Plugins", opera = "C:\\Opera\\Program\\Plugins";
  // Netscape's list holds the Internet Explorer folder and Mozilla's the Opera folder, to show
  // that those items never join a batch.
  const Folders netscape{"D:\\NS\\Plugins", "D:\\Shared\\Plugins", "C:\\IE\\Plugins"};
  const Folders mozilla{"d:\\shared\\plugins", "E:\\Fx\\Plugins", "C:\\Opera\\Program\\Plugins"};
  const std::vector<ListItem> items{{"C:\\IE\\Plugins", true},
                                    {"C:\\Opera\\Program\\Plugins", true},
                                    {"D:\\NS\\Plugins", true},
                                    {"d:\\shared\\plugins", true},
                                    {"E:\\Fx\\Plugins", true}};
  // The first two items give one call each, and "D:\NS\Plugins" goes to Netscape.
  // "d:\shared\plugins" matches Mozilla exactly and Netscape case-insensitively, so it joins both;
  // "E:\Fx\Plugins" goes to Mozilla.
  const auto calls = PlanInstallRun(items, {ie, opera, netscape, mozilla});
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Target, Browser::InternetExplorer);
  EXPECT_EQ(calls[0].Folders, Folders{ie});
  EXPECT_EQ(calls[1].Target, Browser::Opera);
  // The shared folder goes into both batches; the Internet Explorer and Opera
  // folders into none, although discoveries returned them.
  EXPECT_EQ(calls[2].Target, Browser::Mozilla);
  EXPECT_EQ(calls[2].Folders, (Folders{"d:\\shared\\plugins", "E:\\Fx\\Plugins"}));
  EXPECT_EQ(calls[3].Target, Browser::Netscape);
  // Batches keep the item's spelling, not the discovered one, so Netscape's batch holds the
  // lower-case shared folder.
  EXPECT_EQ(calls[3].Folders, (Folders{"D:\\NS\\Plugins", "d:\\shared\\plugins"}));
}

TEST(InstallerRun, UncheckedItemsAndNothingChecked) {
  const std::vector<ListItem> items{{"C:\\IE\\Plugins", false}, {"D:\\NS\\Plugins", true}};
  // The unchecked Internet Explorer item makes no call although the browser was found.
  const auto calls = PlanInstallRun(items, {"C:\\IE\\Plugins", "", {"D:\\NS\\Plugins"}, {}});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Target, Browser::Netscape);
  EXPECT_TRUE(PlanInstallRun({{"D:\\NS\\Plugins", false}}, {"", "", {"D:\\NS\\Plugins"}, {}}).empty());
  EXPECT_TRUE(PlanInstallRun({}, {}).empty());
}

TEST(StartupInstall, EveryBrowserFoundInTheFixedOrder) {
  const std::string ie = "C:\\IE\\Plugins", opera = "C:\\Opera\\Program\\Plugins";
  // Lists holding other browsers' folders and a case variant ("d:\ns\plugins") show that start-up
  // calls take the lists unchanged.
  const Folders netscape{"D:\\NS\\Plugins", "C:\\IE\\Plugins"};
  const Folders mozilla{"E:\\Fx\\Plugins", "d:\\ns\\plugins"};
  struct Case {
    PluginFolders found;
    std::vector<Browser> order;
  };
  const Case cases[] = {
      {{ie, opera, netscape, mozilla},
       {Browser::InternetExplorer, Browser::Opera, Browser::Netscape, Browser::Mozilla}},
      {{"", "", {}, mozilla}, {Browser::Mozilla}},
      {{ie, "", {}, {}}, {Browser::InternetExplorer}},
      {{"", opera, netscape, {}}, {Browser::Opera, Browser::Netscape}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const auto calls = PlanStartupInstall(c.found);
    std::vector<Browser> order;
    for (const InstallCall& call : calls) order.push_back(call.Target);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(calls.empty(), c.found.Empty());
    // Unlike the installer's batches, the starter's take the whole lists,
    // folders of other browsers included.
    for (const InstallCall& call : calls) {
      switch (call.Target) {
        case Browser::InternetExplorer: EXPECT_EQ(call.Folders, Folders{ie}); break;
        case Browser::Opera: EXPECT_EQ(call.Folders, Folders{opera}); break;
        case Browser::Netscape: EXPECT_EQ(call.Folders, netscape); break;
        case Browser::Mozilla: EXPECT_EQ(call.Folders, mozilla); break;
      }
    }
  }
}

TEST(InstallerRun, MessagesFollowFailedCallsOnly) {
  using R = InstallResult;
  // There is one call per browser, so each scripted result is read against that browser's row of
  // the message table.
  const std::vector<InstallCall> calls{{Browser::InternetExplorer, {"ie"}},
                                       {Browser::Opera, {"op"}},
                                       {Browser::Mozilla, {"m"}},
                                       {Browser::Netscape, {"n"}}};
  struct Case {
    std::vector<InstallResult> results;
    std::vector<std::string> shown;
    bool succeeded;
  };
  const Case cases[] = {
      {{R::Ok, R::Ok, R::Ok, R::Ok}, {}, true},
      // A later call that succeeds shows nothing, although the run has failed.
      {{R::InstalledIsNewer, R::Ok, R::Ok, R::Ok},
       {"Installed ActiveX for Internet Explorer is newer than the version you are trying to install !"},
       false},
      {{R::Ok, R::TargetNotCreated, R::WriteFailed, R::Ok},
       {"Insufficient directory rights to install the software for Opera !",
        "Mozilla loaded ! Please close Mozilla and try again."},
       false},
      // A failure without a message of the table (the archive, a version, or
      // a code outside the table) is not passed over in silence.
      {{R::ArchiveUnavailable, static_cast<R>(-9), R::RegistrationFailed, R::ActiveXOtherFailure},
       {"Undefined error !", "Undefined error !", "Insufficient user rights to install the software for Mozilla !",
        "Undefined error !"},
       false},
      // The plug-in batch alone fails without a message of its own (its
      // archive missing or damaged, a version that cannot be compared): the
      // run is not a success and the user is told.
      {{R::Ok, R::Ok, R::Ok, R::ArchiveUnavailable}, {"Undefined error !"}, false},
      {{R::Ok, R::Ok, R::VersionUnreadable, R::Ok}, {"Undefined error !"}, false},
  };
  // In the fourth case, -9 lies outside the table and ActiveXOtherFailure maps to kUndefinedError
  // in the table itself. So three of the four messages are the undefined error, and
  // RegistrationFailed gives Mozilla's user-rights message.
  for (const Case& c : cases) {
    size_t i = 0;
    std::vector<std::string> shown;
    // The runner hands out the case's results in order; the report records each message and checks
    // the title.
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

TEST(InstallerRun, SilentRunMakesEveryCall) {
  const std::vector<InstallCall> calls{{Browser::InternetExplorer, {"ie"}}, {Browser::Netscape, {"n"}}};
  size_t made = 0;
  // The first call (made becomes 1) fails and the second succeeds; with no report function the run
  // still makes both calls and returns false.
  const bool ok = ExecuteInstallRun(
      calls, [&](const InstallCall&) { return ++made != 1 ? InstallResult::Ok : InstallResult::ArchiveUnavailable; },
      nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(made, calls.size());
}

TEST(InstallerRun, MessageTable) {
  using R = InstallResult;
  EXPECT_EQ(InstallFailureMessage(Browser::Netscape, R::WriteFailed),
            "Netscape loaded ! Please close Netscape and try again.");
  EXPECT_EQ(InstallFailureMessage(Browser::Opera, R::InstalledIsNewer),
            "Installed Plugin for Opera is newer than the version you are trying to install !");
  EXPECT_EQ(InstallFailureMessage(Browser::InternetExplorer, R::RegistrationFailed),
            "Insufficient user rights to install the software for Internet Explorer !");
  // ActiveXOtherFailure (-5) reads the last column, which holds kUndefinedError, so a plug-in
  // browser gets that text from the table too.
  EXPECT_EQ(InstallFailureMessage(Browser::Mozilla, R::ActiveXOtherFailure), "Undefined error !");
  EXPECT_EQ(InstallFailureMessage(Browser::Mozilla, R::Ok), "");
  // -8 lies below the table and 1 above it; both give an empty message.
  EXPECT_EQ(InstallFailureMessage(Browser::Mozilla, static_cast<R>(-8)), "");
  EXPECT_EQ(InstallFailureMessage(Browser::Mozilla, static_cast<R>(1)), "");
  // The failures of a call as a whole have no message in the table; after a
  // call they show as the undefined error, for every browser.
  for (const Browser b : {Browser::InternetExplorer, Browser::Opera, Browser::Mozilla, Browser::Netscape}) {
    for (const R r : {R::ArchiveUnavailable, R::VersionUnreadable}) {
      EXPECT_EQ(InstallFailureMessage(b, r), "");
      // MessageAfterCall supplies the fallback only once the run has failed; with runFailed false
      // it stays silent even for a failing result.
      EXPECT_EQ(MessageAfterCall(b, r, true), "Undefined error !");
      EXPECT_EQ(MessageAfterCall(b, r, false), "");
    }
  }
}
