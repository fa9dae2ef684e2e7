/*
 * Scans bytes fed in pieces, keeping only counters: total size, line count, the first zero byte
 * (after which only the size grows) and, for each kept line, whether it held a non-blank
 * character. CR, LF and CR LF each end one line.
 */
#include "UiTextScan.h"

#include "text/AnsiText.h"

namespace qrvl::discvalidator {

void UiTextScan::EndLine() {
  if (lines_ < kKeptLines) text_[lines_] = lineHasText_;
  ++lines_;
  pending_ = false;
  lineHasText_ = false;
}

void UiTextScan::Feed(std::span<const uint8_t> piece) {
  for (const uint8_t c : piece) {
    const uint64_t at = size_++;
    if (zeroAt_) continue;  // the starter reads no further; only the size still counts
    if (c == 0) {
      zeroAt_ = at;
      continue;
    }
    const bool crLf = afterCr_ && c == '\n';
    afterCr_ = c == '\r';
    if (crLf) continue;
    if (c == '\r' || c == '\n') {
      EndLine();
      continue;
    }
    pending_ = true;
    if (!text::IsBlank(static_cast<char>(c))) lineHasText_ = true;
  }
}

void UiTextScan::Finish() {
  if (pending_) EndLine();
}

}  // namespace qrvl::discvalidator
