#pragma once
// Work posted from other threads (network completions, SDK callbacks) runs here, on the main
// thread, when the frame loop drains the queue once per frame. Game logic never locks.
#include <functional>

namespace eng {

// Thread-safe: any thread may post.
void postToMainThread(std::function<void()> task);
// Runs everything posted so far (tasks posted while draining wait for the next call). Main thread only.
// Returns how many ran.
int runMainThreadTasks();

}  // namespace eng
