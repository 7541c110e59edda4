/*
 * Collects tasks under a mutex and runs them in posting order, one batch per call.
 */
#include "engine/core/MainThread.h"

#include <mutex>
#include <vector>

namespace eng {
namespace {
std::mutex queueMutex;
std::vector<std::function<void()>> queue;
}  // namespace

void postToMainThread(std::function<void()> task) {
  std::lock_guard lock(queueMutex);
  queue.push_back(std::move(task));
}

int runMainThreadTasks() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(queueMutex);
    // Tasks then run without the lock, so they may post more.
    batch.swap(queue);
  }
  for (auto& t : batch) t();
  return int(batch.size());
}

}  // namespace eng
