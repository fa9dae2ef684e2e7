// The web player's marker: when WebPlayer.ini is there, the starter serves
// the course on the loopback address and opens the pages it names, so each
// must be a plain path inside the content root and the file must exist.
#include "Checks.h"
#include "web/WebPlayerMarker.h"

namespace qrvl::discvalidator {

namespace {

std::string MarkerPath() { return "\\" + std::string(web::kMarkerFileName); }

std::string ContentPathOf(const std::string& page) {
  std::string path = "\\" + page;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

void CheckWebPlayer(DiscFiles& files, Findings& out) {
  const std::string marker = MarkerPath();
  if (!files.FileExists(marker)) return;
  std::vector<uint8_t> bytes;
  if (files.Read(marker, bytes) != ReadResult::Ok) {
    out.Error(marker + " cannot be read: the course opens the classic way, without its web player");
    return;
  }
  if (bytes.size() > web::kMaxMarkerBytes) {
    out.Error(marker + " is larger than " + std::to_string(web::kMaxMarkerBytes) +
              " bytes: the starter takes it for no marker and opens the course the classic way");
    return;
  }
  std::vector<web::MarkerProblem> problems;
  const web::WebPlayerMarker m =
      web::ParseWebPlayerMarker(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), problems);
  for (const web::MarkerProblem& p : problems) {
    out.Error(marker + (p.Key.empty() ? "" : ", " + p.Key) + ": " + p.Message);
  }
  for (const auto& [key, page] : {std::pair<const char*, std::string>{"Practice", m.Practice}, {"Test", m.Test}}) {
    if (page.empty()) continue;
    if (!files.FileExists(ContentPathOf(page))) {
      out.Error(marker + ", " + key + ": the page " + page + " is missing");
    }
  }
  if (!m.Practice.empty()) {
    out.Info("web player: the starter serves this course on 127.0.0.1 and opens " + m.Practice +
             (m.Test.empty() ? "" : " and " + m.Test) + " in the default browser");
  }
}

}  // namespace qrvl::discvalidator
