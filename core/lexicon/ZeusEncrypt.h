// The stream scrambling of the lexicon's answer texts (unit ZEUSEncryptUnit).
//
// It works on printable ASCII (32 to 126) and is its own inverse: the same
// run scrambles a text for the table and unscrambles it for the player.
// Other bytes pass unchanged and leave state and counter alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qrvl::lexicon {

// State word and character counter. Every caller keeps its own: a lookup
// makes one for its answer, since each field's run starts from the reset
// state anyway and no state may leak from one caller into the next.
struct ZEUSScrambler {
  int32_t ZEUSState = 0;    // never negative
  int32_t ZEUSCounter = 0;  // 0 to 20856
};

// The largest counter value; the next printable character sets it to 0.
inline constexpr int32_t kZEUSCounterLast = 20856;

// The non-negative remainder of n modulo 95.
int32_t Mod95(int32_t n);

// Transforms in place the characters before the first zero byte (all of
// them when there is none). A buffer that starts with a zero byte (an empty
// text) resets state and counter to 0; nothing else does.
void ZEUSEncrypt(std::span<char> buffer, ZEUSScrambler& scrambler);

inline constexpr std::string_view LexiconKey = "Glossar_TKWZ";
inline constexpr size_t kKeyBufferSize = 2049;

// The key text followed by zero bytes. One buffer serves all three fields of
// a lookup and every key run rewrites it, as the table's data was written.
// (From the reset state a run is its own inverse and the state follows only
// from each character XOR its result, so the key flips between two texts and
// every key run ends in the same state.)
using KeyBuffer = std::array<char, kKeyBufferSize>;
KeyBuffer NewKeyBuffer();

// The three steps that (un)scramble one answer field: reset, a run over the
// key buffer, a run over the field's text.
void ScrambleField(std::span<char> field, KeyBuffer& key, ZEUSScrambler& scrambler);

}  // namespace qrvl::lexicon
