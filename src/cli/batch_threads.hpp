// The worker threads of `korva batch`: the same work on a few threads, which share out the
// items through one atomic index.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace korva::cli {

// One thread per worker asked for (0: per hardware thread), never more than there are items.
inline unsigned thread_count(unsigned workers, std::size_t items) {
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(workers, items)));
}

// The next item of a shared list: each call hands out a different index, then `count` and more
// once every item is taken.
class NextItem {
  public:
    explicit NextItem(std::size_t count) : count_(count) {}
    // The index taken, or nothing when the list is done.
    bool take(std::size_t& index) {
        index = next_.fetch_add(1, std::memory_order_relaxed);
        return index < count_;
    }

  private:
    std::atomic<std::size_t> next_{0};
    std::size_t count_;
};

// Runs `worker` on `threads` threads, the calling one among them, and returns once every one has
// returned: how many ran it (fewer than asked when the system gives no more threads; the ones
// there then share the work). `worker` must not throw.
template <typename Worker>
unsigned run_on_threads(unsigned threads, const Worker& worker) {
    std::vector<std::jthread> helpers;
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    const auto started = static_cast<unsigned>(helpers.size()) + 1;
    worker();
    return started;  // the helpers are joined here
}

}  // namespace korva::cli
