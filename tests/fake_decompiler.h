#pragma once
// A decompiler object for Mirelund's tests: records every call (on the batch thread,
// read by the test once the batch has ended) and answers with the outcome set for the
// script's path, or Status. Gate, when set, holds each call until it opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch.h"

struct FakeWorld {
    int Created = 0;
    std::thread::id CreatedOn;
    std::vector<std::string> Calls;
    std::vector<std::thread::id> CalledOn;
    std::map<std::string, std::pair<std::int32_t, std::int16_t>> Outcomes;  // status and result, by path
    std::int32_t Status = 0;                                                // for every other path
    std::shared_future<void> Gate;

    // A factory that counts the objects it makes.
    mirelund::DecompilerFactory factory();
};

class FakeDecompiler : public mirelund::ScriptDecompiler {
public:
    explicit FakeDecompiler(FakeWorld& w) : w_(w) {}
    std::int32_t DecompileScript(const std::string& path, std::int32_t a, std::int32_t b, std::int16_t& r) override {
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, 0);
        if (w_.Gate.valid()) w_.Gate.wait();
        w_.Calls.push_back(path);
        w_.CalledOn.push_back(std::this_thread::get_id());
        auto it = w_.Outcomes.find(path);
        if (it == w_.Outcomes.end()) return w_.Status;
        r = it->second.second;
        return it->second.first;
    }

private:
    FakeWorld& w_;
};

inline mirelund::DecompilerFactory FakeWorld::factory() {
    return [this] {
        ++Created;
        CreatedOn = std::this_thread::get_id();
        return std::make_unique<FakeDecompiler>(*this);
    };
}
