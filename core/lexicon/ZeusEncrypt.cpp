/*
 * Scrambles printable bytes with a state word that each character updates. ScrambleField chains a
 * reset, a key run and a field run.
 */
#include "lexicon/ZeusEncrypt.h"

#include <algorithm>

namespace qrvl::lexicon {

namespace {

constexpr uint8_t kFirstPrintable = 32;
constexpr uint8_t kLastPrintable = 126;

// Clears bits 29 to 31 and folds the old bit 29 into bit 0, so that doubling
// the state in the update below cannot overflow.
uint32_t MaskState(uint32_t state) { return (state & 0x1FFFFFFFu) ^ ((state >> 29) & 0x31u); }

// Example from state 0 and counter 0: q is 0, so 'A' (65) gives Mod95(0 - 33) + 32 = 94, which is
// '^', and scrambling '^' gives 65 back. The next state is (65 ^ 94) + 0 + 1 = 32 either way.
char ScrambleChar(uint8_t ch, ZEUSScrambler& s) {
  const uint32_t state = MaskState(static_cast<uint32_t>(s.ZEUSState));
  const int32_t q = static_cast<int32_t>(state / 95);
  const uint8_t out = static_cast<uint8_t>(Mod95(q - (ch - kFirstPrintable)) + kFirstPrintable);
  s.ZEUSCounter += 1;
  if (s.ZEUSCounter > kZEUSCounterLast) s.ZEUSCounter = 0;
  // At most 255 + 2 * 0x1FFFFFFF + 20856 = 1073762933: fits a signed 32-bit state.
  s.ZEUSState = static_cast<int32_t>(((ch ^ out) & 0xFFu) + 2 * state + static_cast<uint32_t>(s.ZEUSCounter));
  return static_cast<char>(out);
}

}  // namespace

// C++ % keeps the dividend's sign, so -33 % 95 is -33, which is corrected to 62.
int32_t Mod95(int32_t n) {
  const int32_t r = n % 95;
  return r < 0 ? r + 95 : r;
}

void ZEUSEncrypt(std::span<char> buffer, ZEUSScrambler& scrambler) {
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  if (end == buffer.begin()) {
    scrambler = ZEUSScrambler();
    return;
  }
  for (auto it = buffer.begin(); it != end; ++it) {
    const uint8_t ch = static_cast<uint8_t>(*it);
    if (ch < kFirstPrintable || ch > kLastPrintable) continue;
    *it = ScrambleChar(ch, scrambler);
  }
}

KeyBuffer NewKeyBuffer() {
  KeyBuffer key{};
  std::copy(LexiconKey.begin(), LexiconKey.end(), key.begin());
  return key;
}

void ScrambleField(std::span<char> field, KeyBuffer& key, ZEUSScrambler& scrambler) {
  char empty = '\0';
  // A one-byte zero buffer makes ZEUSEncrypt reset the scrambler, so each field starts from the
  // same state whatever came before.
  ZEUSEncrypt(std::span<char>(&empty, 1), scrambler);
  ZEUSEncrypt(key, scrambler);
  ZEUSEncrypt(field, scrambler);
}

}  // namespace qrvl::lexicon
