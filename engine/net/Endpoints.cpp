/*
 * Derives the whole address set from one base URL and keeps the current set in a function-local
 * static, which callers read and change by reference.
 */
#include "engine/net/Endpoints.h"

namespace eng {

namespace {
constexpr std::string_view kDefaultBase = "http://127.0.0.1:8080/";

Endpoints forBase(std::string base) {
  // The suffixes are appended directly: "host/x" becomes "host/x/", then "host/x/config".
  if (base.empty() || base.back() != '/') base.push_back('/');
  Endpoints e;
  e.configUrl = base + "config";
  e.apiUrl = base;
  e.resourceUrl = base;
  e.timeUrl = base + "api/ip";
  e.timeBackupUrl = base + "api/ip";
  e.collectorUrl = base + "api/analytics";
  return e;
}
}  // namespace

Endpoints defaultEndpoints() { return forBase(std::string(kDefaultBase)); }

Endpoints& endpoints() {
  static Endpoints current = defaultEndpoints();
  return current;
}

void setServerBase(std::string_view baseUrl) { endpoints() = forBase(std::string(baseUrl)); }

}  // namespace eng
