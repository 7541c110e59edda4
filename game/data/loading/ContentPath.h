#pragma once
// Names of content as the catalog writes them, and what they become in each place that holds a copy.
//
// A picture's content path ends in ".bytes" after the picture's own extension
// ("uploads/item/1/101.png.bytes"): the device cache keeps the full path, the built-in resource and the
// server drop the suffix. A data file name ends in ".json" ("topic_3.json"): the built-in resource drops it.
//
// Content paths and file names arrive from the content server and the change log, so they are outside
// input: acceptContentPath is the one place that decides whether such a name may be joined under a
// root. Everything that touches the cache, the resources or the server goes through it.
#include <string>
#include <string_view>

namespace stylora {

// True when `path` may name a file under a root; a refused, non-empty path is logged with `what`
// (the operation that asked). The empty path is refused quietly: it is how the catalog says "none".
bool acceptContentPath(std::string_view path, std::string_view what);

// "uploads/item/x.png.bytes" -> "uploads/item/x.png". A path without the suffix is kept whole, so a
// short or unusual path can never be cut into a different name.
std::string pictureResourceName(std::string_view contentPath);
// "topic_1.json" -> "topic_1"; a name without the suffix is kept whole.
std::string dataResourceName(std::string_view fileName);

// The picture's address under the server's resource base: the resource name with every byte outside
// the unreserved set and "/" percent-encoded, so a name can never add a query, a fragment or a host.
std::string pictureServerPath(std::string_view contentPath);
std::string encodeUrlPath(std::string_view path);

// The kind of data file a name is, which decides how a copy of it is checked before it is trusted.
enum class DataFileKind { Tasks, Topic, Outfit, Other };
DataFileKind dataFileKind(std::string_view fileName);

// "topic_" + id + ".json" and "outfit_" + id + ".json".
std::string topicFileName(int topicId);
std::string outfitFileName(int topicId);

// The house ad network's list of extra creatives, a data file the content server exports beside
// the catalog files.
inline constexpr std::string_view kHouseAdsManifest = "house_ads.json";

}  // namespace stylora
