/*
 * Tests the pending hand-off token store. An added token redeems exactly once, the store holds at
 * most `kMaxPendingHandOffs` entries, and `Add` names the oldest token it pushes out. Malformed
 * tokens take places but never redeem. The last test races eight threads on one Redeem.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "web/HandOffTokens.h"

using namespace qrvl::web;

namespace {

// Left-pads the number with 'a' to 32 characters, so distinct numbers give distinct tokens of one
// length; Token(7) is 31 'a's then "7".
std::string Token(int n) {
  std::string t = std::to_string(n);
  return std::string(32 - t.size(), 'a') + t;
}

}  // namespace

TEST(HandOffTokens, EachTokenSignsInOnce) {
  HandOffTokens tokens;
  EXPECT_FALSE(tokens.Add(Token(1)));
  EXPECT_FALSE(tokens.Add(Token(2)));
  // Redeeming a token never added fails and leaves the held ones untouched, as the following
  // redemptions show.
  EXPECT_FALSE(tokens.Redeem(Token(3)));
  EXPECT_TRUE(tokens.Redeem(Token(2)));
  EXPECT_FALSE(tokens.Redeem(Token(2))) << "a token used twice";
  EXPECT_TRUE(tokens.Redeem(Token(1)));
  EXPECT_FALSE(tokens.Redeem(""));
}

TEST(HandOffTokens, MalformedTokensNeverSignIn) {
  HandOffTokens tokens;
  EXPECT_FALSE(tokens.Add(""));
  EXPECT_FALSE(tokens.Add("short"));
  EXPECT_FALSE(tokens.Redeem(""));
  EXPECT_FALSE(tokens.Redeem("short"));
  // Both are still held (and pushed out first): they take two of the places.
  for (int i = 0; i < static_cast<int>(kMaxPendingHandOffs) - 2; ++i) EXPECT_FALSE(tokens.Add(Token(i)));
  // A pushed-out token is returned even when it is empty, so the empty result here differs from
  // the false of an add that pushed nothing out.
  EXPECT_EQ(tokens.Add(Token(50)), "");
  EXPECT_EQ(tokens.Add(Token(51)), "short");
}

TEST(HandOffTokens, TheOldestIsPushedOutAndNamed) {
  HandOffTokens tokens;
  for (int i = 0; i < static_cast<int>(kMaxPendingHandOffs); ++i) EXPECT_FALSE(tokens.Add(Token(i)));
  // One add past the bound pushes out Token(0), the oldest, which no longer redeems; the rest keep
  // their order and their single use.
  EXPECT_EQ(tokens.Add(Token(100)), Token(0));
  EXPECT_FALSE(tokens.Redeem(Token(0)));
  EXPECT_TRUE(tokens.Redeem(Token(1)));
  // The others and the newest are still good, each once.
  for (int i = 2; i < static_cast<int>(kMaxPendingHandOffs); ++i) EXPECT_TRUE(tokens.Redeem(Token(i))) << i;
  EXPECT_TRUE(tokens.Redeem(Token(100)));
  EXPECT_FALSE(tokens.Redeem(Token(100)));
}

TEST(HandOffTokens, ManyThreadsRedeemOneTokenOnce) {
  HandOffTokens tokens;
  EXPECT_FALSE(tokens.Add(Token(7)));
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (tokens.Redeem(Token(7))) ++winners;
    });
  }
  for (std::thread& t : threads) t.join();
  // Exactly one of the eight concurrent redemptions may succeed; the test fails if two threads
  // both see the token before either removes it.
  EXPECT_EQ(winners, 1);
}
