// What the loopback server asks of the lexicon service. The starter's
// implementation runs each call on the thread the classic requests are
// served on, so the report state is never touched by two at once; the
// server's threads may call at the same time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/ReportArchive.h"

namespace qrvl::web {

enum class [[nodiscard]] BackendStatus{
    Done,
    NotFound,     // no such entry or media; no report open
    Failed,       // the service could not do it (the archive could not be written): 500
    Unavailable,  // the service's thread did not take the call in time, or is closing: 503
};

struct BackendReply {
  BackendStatus Status = BackendStatus::Done;
  std::optional<std::string> Reply;  // none: no reply (204)
};

class WebBackend {
 public:
  virtual ~WebBackend() = default;
  // A page's request text, served as coming from the web (paths become media
  // addresses, the page counts as the player's window).
  virtual BackendReply Request(std::string_view text) = 0;
  // "S" with the result file's bytes, "C" with a saved report's bytes.
  virtual BackendReply Store(const std::string& base, std::string_view bytes) = 0;
  virtual BackendReply Continue(std::string_view bytes) = 0;
  // The open report's entries; one entry's decrypted bytes.
  virtual BackendStatus ReportEntries(std::vector<lexicon::ReportEntryInfo>& entries) = 0;
  virtual BackendStatus ReportEntry(const std::string& name, std::string& bytes) = 0;
  // The file behind a media address's decoded NAME.
  virtual BackendStatus MediaFile(const std::string& name, std::string& path) = 0;
  // The page's signs of life, for the closing question: any request that
  // passed the gate, and the event stream while it is open.
  virtual void NoteActivity() = 0;
  virtual void StreamOpened() = 0;
  virtual void StreamClosed() = 0;
  // A hand-off token signed a browser in: its redirect file can go.
  virtual void HandOffUsed(const std::string& token) = 0;
};

}  // namespace qrvl::web
