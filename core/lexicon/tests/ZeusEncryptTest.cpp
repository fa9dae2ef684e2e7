/*
 * Tests the in-place scrambler ZEUSEncrypt, the Mod95 helper and ScrambleField. A ZEUSScrambler
 * carries state and counter from one call to the next, and an empty text resets both to zero.
 * Bytes 32..126 stay within that range; all other bytes pass through without moving the state, and
 * a run stops at the first zero byte. Scrambling from the same state is its own inverse, and
 * ScrambleField chains one key buffer through consecutive fields.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "lexicon/ZeusEncrypt.h"

using namespace qrvl::lexicon;

namespace {

// The copy is scrambled over its whole length and returned, and s is left advanced for the next
// call.
std::string Scramble(std::string text, ZEUSScrambler& s) {
  ZEUSEncrypt(std::span<char>(text.data(), text.size()), s);
  return text;
}

}  // namespace

TEST(ZEUSEncrypt, KnownTextsFromTheResetState) {
  struct Case {
    std::string in;
    std::string out;
    int32_t state;
    int32_t counter;
  };
  const Case cases[] = {
      {"abc", ">>?", 667, 3},
      {">>?", "abc", 667, 3},
      {"a\tb", ">\t>", 286, 2},
  };
  // Each case first resets with an empty call, so the starting values 12345 and 17 have no effect.
  // The tab in the third case passes through untouched and is not counted.
  for (const Case& c : cases) {
    ZEUSScrambler s{12345, 17};
    Scramble("", s);  // reset
    EXPECT_EQ(Scramble(c.in, s), c.out) << c.in;
    EXPECT_EQ(s.ZEUSState, c.state) << c.in;
    EXPECT_EQ(s.ZEUSCounter, c.counter) << c.in;
  }
}

TEST(ZEUSEncrypt, OnlyAnEmptyTextResets) {
  ZEUSScrambler s{1234, 5};
  // Outside 32..126: unchanged, and neither state nor counter moves.
  const std::string odd = "\x01\t\x7f\xe9\xff";
  EXPECT_EQ(Scramble(odd, s), odd);
  EXPECT_EQ(s.ZEUSState, 1234);
  EXPECT_EQ(s.ZEUSCounter, 5);

  // A buffer whose first byte is zero is an empty text, whatever follows it.
  std::string zeroFirst("\0abc", 4);
  EXPECT_EQ(Scramble(zeroFirst, s), zeroFirst);
  EXPECT_EQ(s.ZEUSState, 0);
  EXPECT_EQ(s.ZEUSCounter, 0);

  // The run stops at the first zero byte.
  std::string stops("abc\0abc", 7);
  // The zero-first call has just reset the state, so the three bytes before the zero match the
  // "abc" result from the reset state.
  EXPECT_EQ(Scramble(stops, s), std::string(">>?\0abc", 7));
}

TEST(ZEUSEncrypt, CounterWrapsAfter20856) {
  ZEUSScrambler s;
  // A default-built scrambler counts every printable byte; the byte after count 20856 brings the
  // counter back to 0 and also changes the state.
  Scramble(std::string(20856, 'x'), s);
  EXPECT_EQ(s.ZEUSCounter, 20856);
  const int32_t before = s.ZEUSState;
  Scramble("x", s);
  EXPECT_EQ(s.ZEUSCounter, 0);
  EXPECT_NE(s.ZEUSState, before);
  Scramble("y", s);
  EXPECT_EQ(s.ZEUSCounter, 1);
}

TEST(ZEUSEncrypt, StateStaysWithinItsBoundsOverALongRun) {
  ZEUSScrambler s;
  std::string one = " ";
  for (int i = 0; i < 60000; ++i) {
    // 37 and 95 share no factor, so the loop cycles through all 95 printable bytes. Every call is
    // non-empty, so no reset happens between the bound checks.
    one[0] = static_cast<char>(32 + (i * 37) % 95);
    Scramble(one, s);
    ASSERT_GE(s.ZEUSState, 0) << i;
    ASSERT_LE(s.ZEUSState, 1073762933) << i;
    ASSERT_LE(s.ZEUSCounter, kZEUSCounterLast) << i;
  }
}

TEST(ZEUSEncrypt, ItIsItsOwnInverseFromTheSameState) {
  std::string text;
  for (int i = 1; i < 256; ++i) text.push_back(static_cast<char>(i));  // every byte but 0
  text += "De kat krabt de krullen van de trap.";
  for (int32_t start : {0, 1, 536870911, 1073762933}) {
    ZEUSScrambler a{start, 20000};
    // b copies a before scrambling. Running the output through that same starting state must give
    // back the original and leave both scramblers equal.
    ZEUSScrambler b = a;
    const std::string scrambled = Scramble(text, a);
    ASSERT_EQ(scrambled.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const bool printable = text[i] >= 32 && text[i] <= 126;
      EXPECT_EQ(scrambled[i] >= 32 && scrambled[i] <= 126, printable) << i;
      if (!printable) {
        EXPECT_EQ(scrambled[i], text[i]) << i;
      }
    }
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(Scramble(scrambled, b), text);
    EXPECT_EQ(a.ZEUSState, b.ZEUSState);
    EXPECT_EQ(a.ZEUSCounter, b.ZEUSCounter);
  }
}

TEST(ZEUSEncrypt, Mod95) {
  struct Case {
    int32_t n;
    int32_t r;
  };
  // Every result lies in 0..94, also for negative numbers: -1 gives 94 and -96 gives 94. INT_MIN
  // gives 92.
  const Case cases[] = {{0, 0},    {94, 94},   {95, 0},   {-1, 94},      {-94, 1},     {-95, 0},
                        {-96, 94}, {9499, 94}, {9500, 0}, {5651403, 43}, {INT_MAX, 2}, {INT_MIN, 92}};
  for (const Case& c : cases) EXPECT_EQ(Mod95(c.n), c.r) << c.n;
}

TEST(ZEUSEncrypt, AnswerFieldsShareOneKeyBuffer) {
  // Three fields in a row as a lookup unscrambles them: every field resets,
  // runs over the key buffer as the previous field left it, then over the text.
  KeyBuffer key = NewKeyBuffer();
  // A fresh buffer holds a 12-character text followed by zeros up to its last byte.
  EXPECT_EQ(std::string(key.data()), "Glossar_TKWZ");
  EXPECT_EQ(key[12], '\0');
  EXPECT_EQ(key[kKeyBufferSize - 1], '\0');
  struct Step {
    std::string plain;
    std::string scrambled;
    std::string keyAfter;
  };
  const Step steps[] = {
      {"the house", "tjA0WrOxt", "X3105QU20 B9"},
      {"het huis", "!n43^zxQ", "Glossar_TKWZ"},  // from the reset state the key run undoes itself
      {"la maison", "|q(B`zW(\"", "X3105QU20 B9"},
  };
  // Each field resets the scrambler, so these starting values do not affect the results. What
  // carries over between fields is only the key buffer as the previous field left it.
  ZEUSScrambler s{999, 999};
  for (const Step& step : steps) {
    std::string field = step.plain;
    ScrambleField(std::span<char>(field.data(), field.size()), key, s);
    EXPECT_EQ(field, step.scrambled) << step.plain;
    EXPECT_EQ(std::string(key.data()), step.keyAfter) << step.plain;
  }
}
