#include "web/WebRoute.h"

#include "lexicon/LexiconRequest.h"

namespace qrvl::web {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

Route Expect(std::string_view method, std::string_view wanted, Route route) {
  return method == wanted ? route : Route::BadMethod;
}

std::string JoinRequest(const lexicon::LexiconRequest& r, bool withRest) {
  std::string text = "0\t" + r.Kind + "\t" + r.Arg1 + "\t" + r.Arg2;
  if (withRest) text += "\t" + r.Rest;
  return text;
}

}  // namespace

bool IsChangingMethod(std::string_view method) { return method != "GET" && method != "HEAD"; }

Route RouteRequest(std::string_view method, std::string_view path) {
  if (path == kSignInPath) return Expect(method, "GET", Route::SignIn);
  if (path == kRequestPath) return Expect(method, "POST", Route::Request);
  if (path == kStorePath) return Expect(method, "POST", Route::Store);
  if (path == kContinuePath) return Expect(method, "POST", Route::Continue);
  if (path == kReportPath) return Expect(method, "GET", Route::Report);
  if (path == kReportEntryPath) return Expect(method, "GET", Route::ReportEntry);
  if (path == kEventsPath) return Expect(method, "GET", Route::Events);
  if (StartsWith(path, "/api/") || path == "/api") return Route::NotFound;
  const Route content = StartsWith(path, kMediaPrefix) ? Route::Media : Route::File;
  return method == "GET" || method == "HEAD" ? content : Route::BadMethod;
}

RequestPlan PlanRequest(std::string_view text, const MediaLookup& mediaPath) {
  RequestPlan plan;
  lexicon::LexiconRequest r;
  // The classic path ignores what does not parse; so does this one, without
  // troubling the service.
  const lexicon::RequestDecision decision = lexicon::DecideRequest(text, true);
  if (decision.Action == lexicon::RequestAction::Ignore) return plan;
  r = decision.Request;
  plan.RequestKind = r.Kind.empty() ? 0 : r.Kind[0];
  switch (plan.RequestKind) {
    case 'S':
    case 'C':
      plan.Kind = PlanKind::Reply;
      plan.Reply = "*";
      return plan;
    case 'V': plan.Kind = PlanKind::ReportAddress; return plan;
    case 'I':
      plan.Kind = PlanKind::Forward;
      r.Rest = kWebClientWindowText;
      plan.Text = JoinRequest(r, true);
      return plan;
    case '3': {
      std::string file = mediaPath(r.Arg2);
      r.Arg2 = file.empty() ? std::string(kNoSuchFile) : std::move(file);
      break;
    }
    default: break;
  }
  plan.Kind = PlanKind::Forward;
  plan.Text = JoinRequest(r, !r.Rest.empty());
  return plan;
}

}  // namespace qrvl::web
