/*
 * Scans a query pair by pair for an exactly matching, undecoded name and percent-decodes the first
 * such value.
 */
#include "web/WebText.h"

#include "text/PercentEncoding.h"

namespace qrvl::web {

bool QueryValue(std::string_view query, std::string_view name, std::string& value) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    const size_t eq = pair.find('=');
    // A pair without '=' is skipped even if it equals the name, so "a&a=1" finds "1".
    if (eq == std::string_view::npos || pair.substr(0, eq) != name) continue;
    // The first match decides: a malformed value returns false without looking at later pairs.
    return text::PercentDecode(pair.substr(eq + 1), value);
  }
  return false;
}

}  // namespace qrvl::web
