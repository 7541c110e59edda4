// The real binary: files carry ETag and Last-Modified and answer 304 when the client's copy is
// current, JSON goes out gzipped to clients that accept it, and what is held in memory follows the
// file on disk.
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace testsupport;

namespace {

// 2024-01-02 03:04:05 UTC
constexpr int64_t kMtime = 1704164645;
// The same instant as kMtime in HTTP date form; the two must change together.
const char* const kLastModified = "Tue, 02 Jan 2024 03:04:05 GMT";

// Sets access and modification time to a whole second, since HTTP dates carry no fractions. A
// failed assertion here only returns from this helper, and the calling test runs on.
void setMtime(const fs::path& p, int64_t unixSeconds) {
  timespec times[2] = {{time_t(unixSeconds), 0}, {time_t(unixSeconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Unpacks a whole gzip body. Failures come back as marker texts, so a comparison with the expected
// content fails with something readable. Adding 16 to the window bits makes zlib accept the gzip
// wrapper only, so a bare zlib stream counts as a failure too.
std::string gunzip(const std::string& packed) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "<inflate failed>";
  std::string out;
  char buf[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = uInt(packed.size());
  int rc = Z_OK;
  // Runs until inflate reports something other than Z_OK. A truncated body ends in an error once
  // no progress is possible, so the loop cannot spin, and only Z_STREAM_END counts as complete.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // avail_out is what inflate left unused, so the difference is the number of bytes produced in
    // this round.
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<not gzip>";
}

class ConditionalGetTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = tmp.path() / "root";
    std::string tasks = R"({"version":5,"tasks":[)";
    // Forty near-identical entries make the text repetitive enough that its gzipped form is
    // clearly smaller, which the encoding test relies on.
    for (int i = 0; i < 40; ++i) tasks += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"require_topic":1})";
    tasks += "]}";
    taskText = tasks;
    writeFile(root / "export" / "tasks.json", taskText);
    // Has to follow the write, which would otherwise leave the current time on the file.
    setMtime(root / "export" / "tasks.json", kMtime);
    picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, 'p');
    writeFile(root / "uploads" / "item" / "a.png", picture);
    setMtime(root / "uploads" / "item" / "a.png", kMtime);
    // The files are in place before the server starts. Port 0 lets the system pick a free port,
    // which is then read from the first line the server prints.
    ASSERT_TRUE(server.start({"--root", root.string(), "--port", "0"}));
    port = portOf(server.firstLine);
    ASSERT_GT(port, 0);
  }

  // Opens a new connection for each request. For HEAD the leading "GET" is replaced, and the
  // reader is told so as well, because a HEAD reply may announce a length without sending a body.
  RawReply get(const std::string& target, const std::string& headers = "", bool head = false) {
    RawConnection c(port);
    std::string request = getRequest(target, headers);
    if (head) request.replace(0, 3, "HEAD");
    c.send(request);
    return c.read(head);
  }

  TempDir tmp;
  fs::path root;
  std::string taskText, picture;
  Child server;
  int port = 0;
};

}  // namespace

TEST_F(ConditionalGetTest, CurrentCopiesAnswer304) {
  for (const char* target : {"/export/tasks.json", "/uploads/item/a.png"}) {
    SCOPED_TRACE(target);
    RawReply full = get(target);
    ASSERT_EQ(full.status, 200);
    const std::string etag = headerOf(full.head, "ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(headerOf(full.head, "Last-Modified"), kLastModified);

    struct Case {
      std::string headers;
      int status;
    };
    // A tag matches in weak form, inside a list or as "*". For dates, the file's own second or any
    // later one means the copy is current, while one second earlier (03:04:04 against 03:04:05)
    // means it is stale. A date that cannot be parsed is ignored and the full file is sent.
    const std::vector<Case> cases = {
        {"If-None-Match: " + etag + "\r\n", 304},
        {"If-None-Match: W/" + etag + "\r\n", 304},
        {"If-None-Match: \"other\", " + etag + "\r\n", 304},
        {"If-None-Match: *\r\n", 304},
        {"If-None-Match: \"other\"\r\n", 200},
        {"If-Modified-Since: " + std::string(kLastModified) + "\r\n", 304},
        {"If-Modified-Since: Wed, 01 Jan 2025 00:00:00 GMT\r\n", 304},
        {"If-Modified-Since: Tue, 02 Jan 2024 03:04:04 GMT\r\n", 200},
        {"If-Modified-Since: yesterday\r\n", 200},
        // The tag decides when both are sent.
        {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + std::string(kLastModified) + "\r\n", 200},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.headers);
      RawReply r = get(target, c.headers);
      EXPECT_EQ(r.status, c.status);
      // A 304 has no body but repeats the tag, so the client can go on using it; any other answer
      // must carry the complete file.
      if (c.status == 304) {
        EXPECT_TRUE(r.body.empty());
        EXPECT_EQ(headerOf(r.head, "ETag"), etag);
      } else {
        EXPECT_EQ(r.body, full.body);
      }
    }
    EXPECT_EQ(get(target, "If-None-Match: " + etag + "\r\n", true).status, 304);
  }

  // A changed file has a new tag: the old one fetches the new bytes.
  RawReply before = get("/export/tasks.json");
  writeFile(root / "export" / "tasks.json", R"({"version":6,"tasks":[]})");
  // Moves the time a full minute on, so the new version differs from the old one in both size and
  // whole-second time.
  setMtime(root / "export" / "tasks.json", kMtime + 60);
  RawReply after = get("/export/tasks.json", "If-None-Match: " + headerOf(before.head, "ETag") + "\r\n");
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(after.body, R"({"version":6,"tasks":[]})");
  EXPECT_NE(headerOf(after.head, "ETag"), headerOf(before.head, "ETag"));
}

TEST_F(ConditionalGetTest, JsonIsGzippedForClientsThatAcceptIt) {
  const std::string identityTag = headerOf(get("/export/tasks.json").head, "ETag");
  struct Case {
    std::string acceptEncoding;
    bool gzip;
  };
  // "*" covers gzip, and a quality of 0 refuses it explicitly. The empty entry sends no
  // Accept-Encoding header at all, which must give the plain form.
  const std::vector<Case> cases = {
      {"gzip", true}, {"deflate, gzip;q=0.5", true}, {"*", true}, {"gzip;q=0", false}, {"br", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acceptEncoding);
    RawReply r = get("/export/tasks.json", c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n");
    ASSERT_EQ(r.status, 200);
    // Expected on the plain replies too: a shared cache that kept one without it could hand the
    // wrong encoding to another client.
    EXPECT_EQ(headerOf(r.head, "Vary"), "Accept-Encoding");
    if (c.gzip) {
      EXPECT_EQ(headerOf(r.head, "Content-Encoding"), "gzip");
      EXPECT_LT(r.body.size(), taskText.size());
      EXPECT_EQ(gunzip(r.body), taskText);
      EXPECT_NE(headerOf(r.head, "ETag"), identityTag) << "each encoding is its own representation";
      EXPECT_EQ(get("/export/tasks.json", "Accept-Encoding: gzip\r\nIf-None-Match: " + headerOf(r.head, "ETag") + "\r\n").status, 304);
    } else {
      EXPECT_EQ(headerOf(r.head, "Content-Encoding"), "");
      EXPECT_EQ(r.body, taskText);
    }
  }
  // Pictures are compressed already.
  RawReply pic = get("/uploads/item/a.png", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(headerOf(pic.head, "Content-Encoding"), "");
  EXPECT_EQ(pic.body, picture);
  // So are the generated leaderboards, which are JSON but not files.
  RawReply plain = get("/api/event/3");
  RawReply packed = get("/api/event/3", "Accept-Encoding: gzip\r\n");
  ASSERT_EQ(packed.status, 200);
  EXPECT_EQ(headerOf(packed.head, "Content-Encoding"), "gzip");
  EXPECT_EQ(gunzip(packed.body), plain.body);
}

// Walks one path through a chain of changes on a running server. The steps depend on their order,
// since each starts from the file or link the previous one left behind.
TEST_F(ConditionalGetTest, WhatIsServedFollowsTheFileOnDisk) {
  // Lies next to the root, not in it. Its marker text must not turn up in any reply, even while a
  // link inside the root points at it.
  writeFile(tmp.path() / "outside.json", R"({"secret":"OUTSIDE"})");
  writeFile(root / "export" / "other.json", R"({"other":1})");
  struct Step {
    const char* name;
    std::function<void()> change;
    int status;
    std::string body;
  };
  const fs::path file = root / "export" / "live.json";
  const std::vector<Step> steps = {
      {"first copy", [&] { writeFile(file, R"({"v":"AAAA"})"); }, 200, R"({"v":"AAAA"})"},
      // Same size and, as happens within one tick of the file system's clock, the same time.
      {"rewritten at once, same size", [&] {
         struct stat before {};
         ::stat(file.c_str(), &before);
         // Both versions are 12 bytes long. With the old times put back afterwards, neither size
         // nor modification time reveals the rewrite, so a cache that compares just those two
         // would go on serving AAAA.
         writeFile(file, R"({"v":"BBBB"})");
         timespec times[2] = {before.st_atim, before.st_mtim};
         ::utimensat(AT_FDCWD, file.c_str(), times, 0);
       }, 200, R"({"v":"BBBB"})"},
      {"rewritten longer", [&] { writeFile(file, R"({"v":"CCCCCC"})"); }, 200, R"({"v":"CCCCCC"})"},
      {"removed", [&] { fs::remove(file); }, 404, ""},
      {"back again", [&] { writeFile(file, R"({"v":"D"})"); }, 200, R"({"v":"D"})"},
      {"swapped for a link out of the root", [&] {
         fs::remove(file);
         fs::create_symlink(tmp.path() / "outside.json", file);
       }, 404, ""},
      {"swapped for a link inside the root", [&] {
         fs::remove(file);
         fs::create_symlink(root / "export" / "other.json", file);
       }, 200, R"({"other":1})"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    for (int twice = 0; twice < 2; ++twice) {  // the second answer comes from memory
      RawReply r = get("/export/live.json");
      EXPECT_EQ(r.status, step.status);
      if (step.status == 200) EXPECT_EQ(r.body, step.body);
      // Checked for the 404 steps as well, where the body is not otherwise compared.
      EXPECT_EQ(r.body.find("OUTSIDE"), std::string::npos);
    }
  }
}

TEST_F(ConditionalGetTest, LargeFilesAreStreamedWhole) {
  std::string big(size_t(3) << 20, '\0');
  // A varying pattern over 3 MiB. With a constant fill, chunks that were swapped or sent twice in
  // place of others would go unnoticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7919) >> 5);
  writeFile(root / "uploads" / "event" / "big.png", big);
  RawReply r = get("/uploads/event/big.png");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body.size(), big.size());
  // Compared as a plain condition, so a mismatch does not print megabytes of binary data.
  EXPECT_TRUE(r.body == big);
  RawReply head = get("/uploads/event/big.png", "", true);
  EXPECT_EQ(head.status, 200);
  // HEAD must announce the full 3145728 bytes although it sends none of them.
  EXPECT_EQ(headerOf(head.head, "Content-Length"), std::to_string(big.size()));
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(get("/uploads/event/big.png", "If-None-Match: " + headerOf(r.head, "ETag") + "\r\n").status, 304);
}
