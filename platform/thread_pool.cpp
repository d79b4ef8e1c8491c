/*
 * Settles how many threads to use and runs the pool's workers. Tasks pass through one queue under
 * mutex_: run() appends and wakes a worker, and work() takes from the front. The destructor sets
 * stopping_, but a worker leaves only once the queue is empty too.
 */
#include "thread_pool.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace platform {

std::optional<int> parseThreadCount(std::string_view text) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Parsing stops at the first character that is no digit, so the end check is what refuses
    // "8x".
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxThreads) return std::nullopt;
    return n;
}

int defaultThreadCount() { return defaultThreadCount(std::getenv("TARROCK_THREADS")); }

int defaultThreadCount(const char* tarrockThreads) {
    if (tarrockThreads)
        if (const std::optional<int> n = parseThreadCount(tarrockThreads)) return *n;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
}

int threadCountOr(int requested) { return requested >= 1 ? requested : defaultThreadCount(); }

ThreadPool::ThreadPool(int threads) {
    if (threads <= 1) return;
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
    {
        // Changed under the lock, or a worker about to sleep could miss the wake-up and join()
        // would wait forever.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void ThreadPool::run(std::function<void()> task) {
    if (workers_.empty()) return task();
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping, and nothing left to do
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs unlocked, so other workers can take tasks meanwhile.
        task();
    }
}

}  // namespace platform
