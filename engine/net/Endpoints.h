#pragma once
// The addresses the game talks to. The defaults point at a content server on this machine; the
// app's --server URL (setServerBase) points every address at one content server. Remote settings
// (server_api_url, server_resource_url, time_api_url) may replace them later in the run.
// Main thread only.
#include <string>
#include <string_view>

namespace eng {

struct Endpoints {
  std::string configUrl;      // GET: the remote settings, a JSON object key -> text
  std::string apiUrl;         // server_api_url: data files under "export/", leaderboards under "api/event/"
  std::string resourceUrl;    // server_resource_url: pictures by content path
  std::string timeUrl;        // time_api_url: JSON with "unixtime"
  std::string timeBackupUrl;  // time_api_url_backup
  std::string collectorUrl;   // POST: analytics batches
};

// The built-in addresses (what a fresh install uses before any remote setting is read).
Endpoints defaultEndpoints();
// The addresses in use.
Endpoints& endpoints();
// Points every address at one content server; a missing trailing "/" is added.
void setServerBase(std::string_view baseUrl);

}  // namespace eng
