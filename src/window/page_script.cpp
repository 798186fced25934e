#include "window/page_script.h"

#include <optional>

#include "base/json_writer.h"

namespace qovin {

PageScript PageScript::guardedAs(PageScript script, std::string_view property, std::string body) {
  const std::string& value = script.origin_.empty() ? script.address_ : script.origin_;
  const std::string opening = "if(location." + std::string(property) + "===" + json::quoteJsonString(value) + "){";
  // In place: an answer may be tens of megabytes, and its builder leaves
  // room for this opening.
  body.insert(0, opening);
  body.push_back('}');
  script.text_ = std::move(body);
  script.bodyStart_ = opening.size();
  return script;
}

PageScript PageScript::forSite(const Url& site, std::string body) {
  // A site without an origin of its own matches no document: the engine
  // gets an empty script, so nothing runs and the caller needs no branch.
  if (!isSameOrigin(site, site)) return PageScript();
  PageScript script;
  script.origin_ = site.origin();
  return guardedAs(std::move(script), "origin", std::move(body));
}

PageScript PageScript::forDocumentAt(std::string_view address, std::string body) {
  const std::optional<Url> site = Url::parse(address);
  if (site && isSameOrigin(*site, *site)) return forSite(*site, std::move(body));
  // The engine's `location.href` is the parsed address's serialization; an
  // address that does not parse matches no document's.
  PageScript script;
  script.address_ = site ? site->href() : std::string(address);
  return guardedAs(std::move(script), "href", std::move(body));
}

}  // namespace qovin
