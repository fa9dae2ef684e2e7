/*
 * Tests Outcome through three layers. ParseDigit fails on a character that is not a digit.
 * SumOfDigits passes that failure on unchanged. CheckEven adds a failure of its own for an odd
 * sum. Each case checks that Ok, the bool conversion and Message agree, with an empty message on
 * success. A second test holds a value that can only be moved.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Outcome.h"

using namespace qrvl::tools;

namespace {

Outcome<int> ParseDigit(char c) {
  if (c < '0' || c > '9') return Fail(std::string("not a digit: ") + c);
  return c - '0';
}

// Two layers: the outer one passes the inner failure on unchanged.
Outcome<int> SumOfDigits(const std::string& s) {
  int sum = 0;
  for (char c : s) {
    const Outcome<int> digit = ParseDigit(c);
    // Failure() passes the inner Fail on as it is, so "12x4" ends with "not a digit: x".
    if (!digit) return digit.Failure();
    sum += *digit;
  }
  return sum;
}

Outcome<> CheckEven(const std::string& s) {
  const Outcome<int> sum = SumOfDigits(s);
  if (!sum) return sum.Failure();
  // For "124" the sum is 1+2+4 = 7, so the message is "odd: 7".
  if (*sum % 2 != 0) return Fail("odd: " + std::to_string(*sum));
  return Done();
}

TEST(Outcome, CarriesTheValueOrTheInnermostMessageThroughEveryLayer) {
  struct Case {
    const char* input;
    bool ok;
    const char* message;
  };
  // The empty input sums to 0, which is even, so it succeeds.
  const Case cases[] = {
      {"1234", true, ""},
      {"", true, ""},
      {"12x4", false, "not a digit: x"},
      {"124", false, "odd: 7"},
  };
  for (const Case& c : cases) {
    const Outcome<> even = CheckEven(c.input);
    EXPECT_EQ(even.Ok(), c.ok) << c.input;
    EXPECT_EQ(static_cast<bool>(even), c.ok) << c.input;
    EXPECT_EQ(even.Message(), c.message) << c.input;
  }
  EXPECT_EQ(SumOfDigits("1234").Value(), 10);
}

TEST(Outcome, HoldsAValueThatCanOnlyBeMoved) {
  auto make = [](bool ok) -> Outcome<std::unique_ptr<std::string>> {
    if (!ok) return Fail("none");
    return std::make_unique<std::string>("kept");
  };
  Outcome<std::unique_ptr<std::string>> made = make(true);
  ASSERT_TRUE(made);
  EXPECT_EQ(**made, "kept");
  // The unique_ptr cannot be copied, so it is taken out of an rvalue Outcome.
  const std::unique_ptr<std::string> taken = std::move(made).Value();
  EXPECT_EQ(*taken, "kept");
  const auto refused = make(false);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.Message(), "none");
}

}  // namespace
