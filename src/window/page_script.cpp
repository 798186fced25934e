#include "window/page_script.h"

#include <optional>

#include "base/json_writer.h"

namespace qovin {

PageScript PageScript::guarded(const Url* site, std::string body) {
  PageScript script;
  // A site without an origin of its own matches no document: the engine
  // gets an empty script, so nothing runs and the caller needs no branch.
  if (site == nullptr || !isSameOrigin(*site, *site)) return script;
  script.origin_ = site->origin();
  const std::string opening = "if(location.origin===" + json::quoteJsonString(script.origin_) + "){";
  // In place: an answer may be tens of megabytes, and its builder leaves
  // room for this opening.
  body.insert(0, opening);
  body.push_back('}');
  script.text_ = std::move(body);
  script.bodyStart_ = opening.size();
  return script;
}

PageScript PageScript::forSite(const Url& site, std::string body) { return guarded(&site, std::move(body)); }

PageScript PageScript::forDocumentAt(std::string_view address, std::string body) {
  const std::optional<Url> site = Url::parse(address);
  return guarded(site ? &*site : nullptr, std::move(body));
}

}  // namespace qovin
