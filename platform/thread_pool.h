#pragma once
// A pool of worker threads (plain std::thread) and the one way the engine uses it:
// work on many items in parallel whose results are taken in their order, so that
// whatever a run writes in sequence (an archive, log lines, progress) comes out exactly
// as one thread would give it.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// A thread count as -j N or TARROCK_THREADS give it: a whole number from 1 to
// kMaxThreads; nullopt for anything else.
inline constexpr int kMaxThreads = 1024;
std::optional<int> parseThreadCount(std::string_view text);

// The threads a run uses when none is asked for: TARROCK_THREADS when it holds a
// thread count, else the machine's cores (1 when they cannot be told). The second
// form takes the variable's value (nullptr when it is not set).
int defaultThreadCount();
int defaultThreadCount(const char* tarrockThreads);
// requested when it is from 1 on, else defaultThreadCount().
int threadCountOr(int requested);

class ThreadPool {
public:
    // threads workers; none for 1 or fewer (run() then runs tasks on the caller).
    explicit ThreadPool(int threads);
    ~ThreadPool();  // waits for the queued tasks, then ends the workers
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The threads that work: the workers, or 1 for a pool without any.
    int threads() const { return workers_.empty() ? 1 : static_cast<int>(workers_.size()); }
    // Queues task for a worker (runs it at once without workers). A task must not throw.
    void run(std::function<void()> task);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Objects the threads of a run use one at a time (an open file, a codec, buffers):
// take() lends one that no other thread holds, made on demand, and the lease gives it
// back when it ends. At most one object per thread that ever held one at once.
template <typename T>
class Shelf {
public:
    explicit Shelf(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}

    class Lease {
    public:
        Lease(Shelf& shelf, std::unique_ptr<T> object) : shelf_(&shelf), object_(std::move(object)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (object_) shelf_->giveBack(std::move(object_));
        }
        T& operator*() const { return *object_; }
        T* operator->() const { return object_.get(); }

    private:
        Shelf* shelf_;
        std::unique_ptr<T> object_;
    };

    // make runs under the shelf's lock: one call at a time.
    Lease take() {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return Lease(*this, make_());
        std::unique_ptr<T> object = std::move(free_.back());
        free_.pop_back();
        return Lease(*this, std::move(object));
    }

private:
    void giveBack(std::unique_ptr<T> object) {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(object));
    }

    std::function<std::unique_ptr<T>()> make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

// How many items forEachInOrder starts ahead of the one whose result is taken next:
// at most ahead, and at least four per thread whatever ahead says.
struct InOrderWindow {
    std::size_t Ahead = std::size_t{1} << 14;
};

// Runs produce(i) for i = 0 to count - 1 on pool's threads and hands each result to
// consume(i, result) on the calling thread, in order of i. Items start in order while
// the costs (cost(i), in bytes, say) of those started and not yet consumed stay within
// budget, one item always being allowed whatever its cost, and while fewer than the
// window's wait for their turn: while a slow item holds up the taking, the other
// threads go on with the items after it. Of the items started, the threads take the
// costliest first (then in order), so that a long one does not come last. start(i), on
// the calling thread, comes just before item i is started. An exception of produce(i) is thrown in consume's place, at i's
// turn; an exception of consume, or one thrown so, stops the starting of items, waits
// for those running and leaves the call. With one thread everything runs on the
// calling thread: start(i), produce(i), then consume(i), item by item.
template <typename Result, typename Cost, typename Start, typename Produce, typename Consume>
void forEachInOrder(ThreadPool& pool, std::size_t count, std::int64_t budget, InOrderWindow window, Cost cost,
                    Start start, Produce produce, Consume consume) {
    if (pool.threads() <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            start(i);
            consume(i, produce(i));
        }
        return;
    }
    struct Slot {
        std::optional<Result> value;
        std::exception_ptr error;
        bool ready = false;
        std::int64_t cost = 0;
    };
    const std::size_t ring =
        std::min(count, std::max(static_cast<std::size_t>(pool.threads()) * 4, window.Ahead));
    std::vector<Slot> items(ring);
    std::mutex mutex;
    std::condition_variable readyOne;  // the awaited item is ready, or nothing runs
    std::size_t next = 0, running = 0;
    std::size_t awaited = count;  // the item the calling thread waits for (count: none)
    std::int64_t held = 0;
    // Started items no thread has taken yet: the costliest first (it takes longest, and
    // the cheaper ones fill the time it takes), then in order.
    using Waiting = std::pair<std::int64_t, std::size_t>;
    const auto after = [](const Waiting& a, const Waiting& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    };
    std::priority_queue<Waiting, std::vector<Waiting>, decltype(after)> waiting(after);

    // Every started item has ended before its slot goes away, however the call ends.
    struct Drain {
        std::mutex& mutex;
        std::condition_variable& cv;
        std::size_t& running;
        ~Drain() {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return running == 0; });
        }
    } drain{mutex, readyOne, running};

    for (std::size_t done = 0; done < count; ++done) {
        {
            std::unique_lock lock(mutex);
            while (next < count && next - done < ring) {
                const std::int64_t c = cost(next);
                if (next > done && held + c > budget) break;
                items[next % ring] = Slot{};
                items[next % ring].cost = c;
                held += c;
                const std::size_t started = next++;
                lock.unlock();
                start(started);
                lock.lock();
                ++running;
                waiting.push({c, started});
                lock.unlock();
                pool.run([&] {
                    std::size_t i = 0;
                    {
                        std::lock_guard guard(mutex);
                        i = waiting.top().second;
                        waiting.pop();
                    }
                    Slot& slot = items[i % ring];
                    std::optional<Result> value;
                    std::exception_ptr error;
                    try {
                        value.emplace(produce(i));
                    } catch (...) {
                        error = std::current_exception();
                    }
                    std::lock_guard guard(mutex);
                    slot.value = std::move(value);
                    slot.error = error;
                    slot.ready = true;
                    --running;
                    if (i == awaited || running == 0) readyOne.notify_all();
                });
                lock.lock();
            }
            awaited = done;
            readyOne.wait(lock, [&] { return items[done % ring].ready; });
            awaited = count;
        }
        Slot& slot = items[done % ring];
        if (slot.error) std::rethrow_exception(slot.error);
        Result value = std::move(*slot.value);
        slot.value.reset();
        {
            std::lock_guard guard(mutex);
            held -= slot.cost;
        }
        consume(done, std::move(value));
    }
}

template <typename Result, typename Cost, typename Produce, typename Consume>
void forEachInOrder(ThreadPool& pool, std::size_t count, std::int64_t budget, Cost cost, Produce produce,
                    Consume consume) {
    forEachInOrder<Result>(pool, count, budget, InOrderWindow{}, cost, [](std::size_t) {}, produce, consume);
}

}  // namespace platform
