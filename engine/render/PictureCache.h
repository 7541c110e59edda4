#pragma once
// The shared picture cache: one decoded picture per name, shared by every renderer, cell and sprite
// that shows it, and freed as soon as the last of them lets go (the cache keeps only weak
// references, so it never holds memory on its own). Built-in resources are named by their resource
// name; other pictures (the device cache's, the server's) by a key their loader chooses.
//
// A shared picture is read-only (Texture::shared()): painting it would repaint every renderer that
// shows it. Whatever is painted on (a makeup canvas) takes paintable(), a copy of its own.
//
// Threads: everything here is for the main thread, except that the work of getAsync and
// decodeAsync (reading the bytes and decoding them) runs on one worker thread. Their results come
// back through the main-thread queue, in the order asked, so a picture that is not needed in this
// frame (a thumbnail, an item picture from the device cache or the server) never stalls it.
// A request whose owner has gone away (PictureRequests) is cancelled: its callback never runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"

namespace eng {

// Ties background decodes to an owner's lifetime, like HttpOwner does for requests. Main thread.
class PictureRequests {
public:
  PictureRequests() = default;
  ~PictureRequests() { cancelAll(); }
  PictureRequests(const PictureRequests&) = delete;
  PictureRequests& operator=(const PictureRequests&) = delete;
  void cancelAll();

private:
  friend class PictureCache;
  std::shared_ptr<std::atomic<bool>> token();
  std::vector<std::weak_ptr<std::atomic<bool>>> flags_;
};

class PictureCache {
public:
  using Done = std::function<void(std::shared_ptr<Texture>)>;
  // hadBytes tells a missing picture from one that does not decode.
  using DecodeDone = std::function<void(std::shared_ptr<Texture> texture, bool hadBytes)>;
  // Reads the bytes of a picture on the worker thread; nothing when there are none.
  using Reader = std::function<std::optional<std::vector<uint8_t>>()>;

  PictureCache();
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The shared picture of a built-in resource ("uploads/item/x.png", "ui/button"), decoded now
  // unless someone already holds it. nullptr, logged with the name, when there is no such resource
  // or it does not decode.
  std::shared_ptr<Texture> get(std::string_view resourceName);
  // A copy of a built-in picture of one's own, to paint on. Never shared; nullptr as for get().
  std::shared_ptr<Texture> paintable(std::string_view resourceName);
  // The same built-in picture decoded off the main thread. done runs within the call when someone
  // already holds it, otherwise on the main thread from the frame loop; nullptr on failure.
  void getAsync(std::string_view resourceName, Done done, PictureRequests* owner = nullptr);

  // The picture held under a key, if anyone holds it.
  std::shared_ptr<Texture> find(std::string_view key);
  // Any picture: `read` runs on the worker, the bytes are decoded there, and the picture is shared
  // under `key` from then on (replacing what was held there for later askers; holders keep theirs).
  // done always runs on the main thread from the frame loop (a failure: nullptr, logged with the
  // key). Two asks for one key while its decode runs share that decode.
  void decodeAsync(std::string key, Reader read, DecodeDone done, PictureRequests* owner = nullptr);
  // Shares an already decoded picture under a key (marking it read-only), for later askers.
  void share(std::string key, std::shared_ptr<Texture> texture);
  // Drops the picture held under a key (a cached copy that turned out bad); holders keep theirs.
  void forget(std::string_view key);

  // Pictures alive and shared right now.
  size_t heldCount();
  // Decodes asked and not yet delivered.
  size_t pendingCount() const { return pending_.size(); }
  // Blocks until the worker has finished everything asked so far; the results still arrive
  // through the main-thread queue. Headless runs call it every frame so pictures arrive in the
  // same frame run after run; tests and benchmarks use it instead of sleeping.
  void waitForDecodes();

private:
  struct Worker;
  struct Waiter {
    DecodeDone done;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  struct Pending {
    std::string key;
    std::vector<Waiter> waiters;
  };
  void deliver(const std::string& key, std::shared_ptr<Texture> texture, bool hadBytes);
  std::shared_ptr<Texture> decodeNow(std::string_view resourceName);

  std::vector<Pending> pending_;
  std::unique_ptr<Worker> worker_;
};

// The game's one picture cache.
PictureCache& pictures();

}  // namespace eng
