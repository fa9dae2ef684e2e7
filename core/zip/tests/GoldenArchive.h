// A fixed archive: what ZipWriter makes from GoldenInputs() with
// FixedRandom(2024). The unit tests compare the writer's output with it byte
// for byte; the interop tests open it with unzip, 7z and Python.
#pragma once

#include <string>
#include <vector>

#include "ZipTestSupport.h"

namespace qrvl::zip::test {

struct GoldenInput {
  std::string Name;
  std::string Text;
  EntryOptions Options;
};

inline std::vector<GoldenInput> GoldenInputs() {
  EntryOptions crypt;
  crypt.Password = "Tolvik_38";
  crypt.DosTime = 0x52B1;  // 10:21:34
  crypt.DosDate = 0x5A6E;  // 14 March 2025
  EntryOptions cryptStored = crypt;
  cryptStored.Deflate = false;
  EntryOptions plain = crypt;
  plain.Password.clear();
  plain.Level = 9;
  return {
      {"rehearsal.txt", "huis\thouse\r\nboom\ttree\r\nhuis\thouse\r\nboom\ttree\r\n", crypt},
      {"ex1_100000", "score=7/10", cryptStored},
      {"readme.txt", "plain text, plain text, plain text", plain},
  };
}

inline const char* GoldenComment() { return "Key1\tKey2"; }

inline constexpr const char* kGoldenHex = R"(
504b0304140001000800b1526e5abff5c52e270000002e0000000d0000007265
6865617273616c2e747874bf32b34428dacdedbe84b2b8752f2f0fa16b6b4143
2cc94c046bb12e740dc44d51b8b4a53c91de504b0304140001000000b1526e5a
9c8cc756160000000a0000000a0000006578315f313030303030024798400501
bb45a54b9ad7171c2272d509a5a526e0504b0304140000000800b1526e5afdb0
8d9f11000000220000000a000000726561646d652e7478742bc849cccc532849
ad28d15128c0ca0600504b01021400140001000800b1526e5abff5c52e270000
002e0000000d000000000000000000000000000000000072656865617273616c
2e747874504b01021400140001000000b1526e5a9c8cc756160000000a000000
0a00000000000000000000000000520000006578315f313030303030504b0102
1400140000000800b1526e5afdb08d9f11000000220000000a00000000000000
00000000000090000000726561646d652e747874504b05060000000003000300
ab000000c900000009004b657931094b657932
)";

}  // namespace qrvl::zip::test
