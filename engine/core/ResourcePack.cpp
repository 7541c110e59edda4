/*
 * Reads and writes the packed resource archive. ResourcePack::open checks the header, then the
 * index, and keeps the file descriptor with a sorted entry list; lookups search that list and read
 * fetches the bytes from disk on demand. In the other direction writeResourcePack gathers a
 * folder's files and buildResourcePack lays them out in the same format. Both directions share the
 * little-endian helpers and the index hash, so a change to the layout must be made on both sides.
 */
#include "engine/core/ResourcePack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng {

namespace {

// Each byte is mixed in before the multiplication; swapping the two steps gives another hash and
// would make existing packs fail to open. Empty input returns the starting value, so a pack
// without entries still has a defined hash.
uint64_t fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// Starts at the last byte, the most significant one: the bytes 34 12 (hex) give 0x12 first, then
// 0x1234.
uint64_t readLe(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void putLe(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Reads exactly n bytes at offset; false on a short read or an error.
bool readAt(int fd, uint64_t offset, uint8_t* out, size_t n) {
  // pread may deliver less than asked, so the loop goes on from where it stopped; zero means the
  // file ended early. The offset is passed in each call and the descriptor's own position is not
  // used, which lets threads share one descriptor.
  while (n > 0) {
    ssize_t got = ::pread(fd, out, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += uint64_t(got);
    n -= size_t(got);
  }
  return true;
}

}  // namespace

ResourcePack::~ResourcePack() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ResourcePack> ResourcePack::open(const std::filesystem::path& file, std::string* error) {
  // Returning through here also destroys the half-built pack, whose destructor closes the
  // descriptor.
  auto fail = [&](const std::string& why) -> std::unique_ptr<ResourcePack> {
    if (error) *error = concat("resource pack ", file.string(), ": ", why);
    return nullptr;
  };
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<ResourcePack> pack(new ResourcePack());
  pack->file_ = file.string();
  pack->fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (pack->fd_ < 0) return fail(concat("cannot open (", std::strerror(errno), ")"));
  struct stat st {};
  if (::fstat(pack->fd_, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
  const uint64_t actual = uint64_t(st.st_size);

  uint8_t header[kPackHeaderBytes];
  if (actual < kPackHeaderBytes || !readAt(pack->fd_, 0, header, kPackHeaderBytes))
    return fail(concat("too short for a header (", actual, " bytes)"));
  if (std::memcmp(header, kPackMagic, sizeof kPackMagic) != 0) return fail("not a resource pack (wrong magic)");
  const uint64_t count = readLe(header + 8, 4);
  const uint64_t indexSize = readLe(header + 12, 4);
  const uint64_t declared = readLe(header + 16, 8);
  const uint64_t hash = readLe(header + 24, 8);
  if (declared != actual)
    return fail(concat("truncated or padded: the header says ", declared, " bytes, the file has ", actual));
  // Both limits are checked before anything is allocated from these numbers, so a damaged header
  // cannot ask for a huge buffer.
  if (count > kMaxPackEntries) return fail(concat("too many entries (", count, ")"));
  if (indexSize > kMaxPackIndexBytes) return fail(concat("index too large (", indexSize, " bytes)"));
  const uint64_t dataStart = kPackHeaderBytes + indexSize;
  if (dataStart > actual) return fail(concat("the index (", indexSize, " bytes) runs past the end of the file"));

  std::vector<uint8_t> idx(static_cast<size_t>(indexSize));
  if (!idx.empty() && !readAt(pack->fd_, kPackHeaderBytes, idx.data(), idx.size()))
    return fail("cannot read the index");
  if (fnv1a(idx.data(), idx.size()) != hash) return fail("the index is damaged (hash mismatch)");

  pack->entries_.reserve(size_t(count));
  size_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // The offset never passes the end of the index, so this unsigned subtraction cannot wrap.
    if (idx.size() - at < 2) return fail(concat("entry ", i, " is cut off"));
    const size_t len = size_t(readLe(&idx[at], 2));
    at += 2;
    if (len == 0 || len > kMaxPackNameBytes) return fail(concat("entry ", i, " has a name of ", len, " bytes"));
    // The 16 bytes are the data offset and the data size, 8 each.
    if (idx.size() - at < len + 16) return fail(concat("entry ", i, " is cut off"));
    Entry e;
    e.name.assign(reinterpret_cast<const char*>(&idx[at]), len);
    at += len;
    e.offset = readLe(&idx[at], 8);
    e.size = readLe(&idx[at + 8], 8);
    at += 16;
    if (!isSafeRelativePath(e.name)) return fail(concat("entry ", i, " has an unsafe name \"", e.name, "\""));
    // Strictly rising names rule out duplicates and give find the order its binary search depends
    // on.
    if (!pack->entries_.empty() && !(pack->entries_.back().name < e.name))
      return fail(concat("entry \"", e.name, "\" is out of order or repeated"));
    // Compared without adding first, so a huge offset cannot wrap around.
    if (e.offset < dataStart || e.offset > actual || e.size > actual - e.offset)
      return fail(concat("entry \"", e.name, "\" (offset ", e.offset, ", ", e.size, " bytes) lies outside the data"));
    pack->entries_.push_back(std::move(e));
  }
  // The entry count and the index size must agree exactly; leftover bytes mean that one of them is
  // wrong.
  if (at != idx.size()) return fail(concat(idx.size() - at, " stray bytes after the last entry"));
  return pack;
}

// lower_bound gives the first entry not less than the name, which may be a different one, hence
// the equality test. The pointer aims into entries_, which does not change after open.
const ResourcePack::Entry* ResourcePack::find(std::string_view name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const Entry& e, std::string_view n) { return std::string_view(e.name) < n; });
  return it != entries_.end() && it->name == name ? &*it : nullptr;
}

std::optional<uint64_t> ResourcePack::size(std::string_view name) const {
  if (const Entry* e = find(name)) return e->size;
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> ResourcePack::read(std::string_view name) const {
  const Entry* e = find(name);
  if (!e) return std::nullopt;
  std::vector<uint8_t> out(size_t(e->size));
  // An empty entry skips the read and returns an empty vector, which callers can tell from nullopt
  // for a missing name.
  if (!out.empty() && !readAt(fd_, e->offset, out.data(), out.size())) {
    // Validated at open; only a file changed underneath the game gets here.
    logError("Resource pack ", file_, ": cannot read \"", name, "\"");
    return std::nullopt;
  }
  return out;
}

std::vector<std::string> ResourcePack::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

// Names are packed as given, without checks; writeResourcePack applies the limits before the call,
// and open applies them again when reading.
std::string buildResourcePack(std::vector<std::pair<std::string, std::string>> files) {
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string index;
  // Data offsets depend on the index length, so a first pass measures the index with filler bytes.
  // One file "a" of 3 bytes makes an index of 2 + 1 + 16 = 19 bytes; its data starts at 32 + 19 =
  // 51 and the pack ends at 54.
  for (const auto& [name, bytes] : files) index.append(2 + name.size() + 16, '\0');
  uint64_t offset = kPackHeaderBytes + index.size();
  index.clear();
  for (const auto& [name, bytes] : files) {
    putLe(index, name.size(), 2);
    index += name;
    putLe(index, offset, 8);
    putLe(index, bytes.size(), 8);
    offset += bytes.size();
  }
  std::string out(kPackMagic, sizeof kPackMagic);
  putLe(out, files.size(), 4);
  putLe(out, index.size(), 4);
  // After the loop the offset is one past the last data byte, which is the total size that open
  // compares with the real file.
  putLe(out, offset, 8);
  putLe(out, fnv1a(reinterpret_cast<const uint8_t*>(index.data()), index.size()), 8);
  out += index;
  for (const auto& [name, bytes] : files) out += bytes;
  return out;
}

bool writeResourcePack(const std::filesystem::path& folder, const std::filesystem::path& out, std::string* error) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return fail(concat(folder.string(), " is not a folder"));
  std::vector<std::pair<std::string, std::string>> files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    std::string name = fs::relative(it->path(), folder, ec).generic_string();
    if (ec) return fail(concat("cannot name ", it->path().string(), ": ", ec.message()));
    // Leftovers of an interrupted atomic write are not content.
    if (name.ends_with(".tmp")) continue;
    if (!isSafeRelativePath(name) || name.size() > kMaxPackNameBytes) return fail(concat("unpackable name ", name));
    auto text = readFileText(it->path());
    if (!text) return fail(concat("cannot read ", it->path().string()));
    files.emplace_back(std::move(name), std::move(*text));
  }
  // A listing error ends the loop early; failing here keeps a partial folder from being packed.
  if (ec) return fail(concat("cannot list ", folder.string(), ": ", ec.message()));
  if (files.size() > kMaxPackEntries) return fail("too many files for one pack");
  std::string bytes = buildResourcePack(std::move(files));
  // The files are sorted while packing, so the same content gives the same bytes whatever order
  // the folder was listed in.
  if (auto existing = readFileText(out); existing && *existing == bytes) return true;
  if (!writeFileAtomic(out, bytes)) return fail(concat("cannot write ", out.string()));
  return true;
}

}  // namespace eng
