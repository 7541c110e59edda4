#include "engine/render/PictureCache.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/render/Image.h"

namespace eng {

void PictureRequests::cancelAll() {
  for (auto& w : flags_)
    if (auto f = w.lock()) f->store(true);
  flags_.clear();
}

std::shared_ptr<std::atomic<bool>> PictureRequests::token() {
  std::erase_if(flags_, [](const auto& w) { return w.expired(); });
  auto f = std::make_shared<std::atomic<bool>>(false);
  flags_.push_back(f);
  return f;
}

namespace {
// Built-in pictures and other keys never meet: a content path of the device cache may spell the
// same as a resource name.
std::string builtInKey(std::string_view storedName) { return concat("resource:", storedName); }

// Decodes on the calling thread into a texture nobody else has seen yet; why says what failed.
std::shared_ptr<Texture> decodeTexture(const std::vector<uint8_t>& bytes, std::string_view name, std::string& why) {
  auto img = decodeImage(bytes, &why);
  if (!img) {
    if (name.starts_with("resource:")) name.remove_prefix(9);
    why = concat("Picture not decoded: ", name, " (", bytes.size(), " bytes): ", why);
    return nullptr;
  }
  auto tex = std::make_shared<Texture>(1, 1);
  tex->setImage(img->width, img->height, std::move(img->rgba));
  return tex;
}
}  // namespace

// One thread, first in first out, so results come back in the order asked.
struct PictureCache::Worker {
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::deque<std::function<void()>> jobs;
  bool busy = false, stop = false;
  std::thread thread;

  Worker() : thread([this] { run(); }) {}
  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stop = true;
      jobs.clear();
    }
    wake.notify_all();
    thread.join();
  }
  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }
  void waitIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return jobs.empty() && !busy; });
  }
  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stop || !jobs.empty(); });
      if (stop) return;
      auto job = std::move(jobs.front());
      jobs.pop_front();
      busy = true;
      lock.unlock();
      job();
      lock.lock();
      busy = false;
      if (jobs.empty()) idle.notify_all();
    }
  }
};

PictureCache::PictureCache() = default;
PictureCache::~PictureCache() = default;

PictureCache& pictures() {
  static PictureCache cache;
  return cache;
}

namespace {
struct HeldMap {
  std::map<std::string, std::weak_ptr<Texture>, std::less<>> map;
  uint64_t generation = 0;
};
HeldMap& heldMap() {
  static HeldMap h;
  return h;
}
// Built-in pictures decoded under an earlier resource root are not this root's pictures.
void startOverOnNewRoot() {
  HeldMap& h = heldMap();
  const uint64_t g = resourceGeneration();
  if (h.generation == g) return;
  h.generation = g;
  std::erase_if(h.map, [](const auto& e) { return e.first.starts_with("resource:"); });
}
}  // namespace

std::shared_ptr<Texture> PictureCache::find(std::string_view key) {
  startOverOnNewRoot();
  auto& map = heldMap().map;
  auto it = map.find(key);
  if (it == map.end()) return nullptr;
  auto tex = it->second.lock();
  if (!tex) map.erase(it);
  return tex;
}

void PictureCache::share(std::string key, std::shared_ptr<Texture> texture) {
  if (!texture) return;
  texture->markShared();
  startOverOnNewRoot();
  heldMap().map[std::move(key)] = texture;
}

void PictureCache::forget(std::string_view key) {
  auto& map = heldMap().map;
  if (auto it = map.find(key); it != map.end()) map.erase(it);
}

size_t PictureCache::heldCount() {
  auto& map = heldMap().map;
  std::erase_if(map, [](const auto& e) { return e.second.expired(); });
  return map.size();
}

std::shared_ptr<Texture> PictureCache::decodeNow(std::string_view resourceName) {
  auto stored = findResource(resourceName);
  if (!stored) {
    // Names come from scene and prefab files: a name that finds nothing is a content fault.
    logError("No picture resource \"", resourceName, "\"");
    return nullptr;
  }
  const std::string key = builtInKey(*stored);
  if (auto held = find(key)) return held;
  auto bytes = readResourceBytes(*stored);
  if (!bytes) {
    logError("No picture resource \"", resourceName, "\"");
    return nullptr;
  }
  std::string why;
  auto tex = decodeTexture(*bytes, *stored, why);
  if (!tex) {
    logError(why);  // a built-in picture that does not decode is a content fault
    return nullptr;
  }
  tex->markShared();
  tex->setSource([name = *stored] { return readResourceBytes(name); });
  // Evicting expired entries now and then keeps the map as small as what is alive.
  auto& map = heldMap().map;
  if (map.size() > 64 && map.size() % 64 == 0) heldCount();
  map[key] = tex;
  return tex;
}

std::shared_ptr<Texture> PictureCache::get(std::string_view resourceName) { return decodeNow(resourceName); }

std::shared_ptr<Texture> PictureCache::paintable(std::string_view resourceName) {
  auto shared = decodeNow(resourceName);
  return shared ? shared->copy() : nullptr;
}

void PictureCache::getAsync(std::string_view resourceName, Done done, PictureRequests* owner) {
  if (!done) return;
  auto stored = findResource(resourceName);
  if (!stored) {
    logError("No picture resource \"", resourceName, "\"");
    // Same arrival as a decode: from the frame loop, unless cancelled first.
    auto flag = owner ? owner->token() : std::make_shared<std::atomic<bool>>(false);
    postToMainThread([done = std::move(done), flag] {
      if (!flag->load()) done(nullptr);
    });
    return;
  }
  if (auto held = find(builtInKey(*stored))) {
    done(std::move(held));
    return;
  }
  std::string name = *stored;
  decodeAsync(
      builtInKey(name), [name] { return readResourceBytes(name); },
      [done = std::move(done)](std::shared_ptr<Texture> t, bool) { done(std::move(t)); }, owner);
}

void PictureCache::decodeAsync(std::string key, Reader read, DecodeDone done, PictureRequests* owner) {
  if (!done) return;
  Waiter waiter{std::move(done), owner ? owner->token() : std::make_shared<std::atomic<bool>>(false)};
  for (auto& p : pending_)
    if (p.key == key) {
      p.waiters.push_back(std::move(waiter));
      return;
    }
  pending_.push_back({key, {}});
  pending_.back().waiters.push_back(std::move(waiter));
  if (!worker_) worker_ = std::make_unique<Worker>();
  worker_->post([this, key, read = std::move(read)] {
    auto bytes = read ? read() : std::nullopt;
    std::shared_ptr<Texture> tex;
    std::string why;  // logged on the main thread, where log captures read
    if (bytes) tex = decodeTexture(*bytes, key, why);
    if (tex) {
      // A built-in picture is read again by name; any other keeps its encoded bytes, a fraction
      // of the decoded size, so its pixels can be let go once drawn.
      if (key.starts_with("resource:"))
        tex->setSource([name = key.substr(9)] { return readResourceBytes(name); });
      else
        tex->setSource([kept = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes))] {
          return std::optional<std::vector<uint8_t>>(*kept);
        });
    }
    const bool hadBytes = bytes.has_value();
    postToMainThread([this, key, tex = std::move(tex), hadBytes, why = std::move(why)]() mutable {
      if (!why.empty()) {
        if (key.starts_with("resource:"))
          logError(why);
        else
          logWarning(why);
      }
      deliver(key, std::move(tex), hadBytes);
    });
  });
}

void PictureCache::deliver(const std::string& key, std::shared_ptr<Texture> texture, bool hadBytes) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.key == key; });
  if (it == pending_.end()) return;
  std::vector<Waiter> waiters = std::move(it->waiters);
  pending_.erase(it);
  if (texture) {
    if (auto held = find(key)) {
      texture = std::move(held);  // decoded meanwhile on the main thread (get): one copy for all
    } else {
      texture->markShared();
      heldMap().map[key] = texture;
    }
  }
  for (auto& w : waiters)
    if (!w.cancelled->load()) w.done(texture, hadBytes);
}

void PictureCache::waitForDecodes() {
  if (worker_) worker_->waitIdle();
}

}  // namespace eng
