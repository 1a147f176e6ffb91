// Letting one connection go for room, among N waiting connections of clients spread over
// networks of 64: the shedding order of the HTTP front against the scan of every connection
// that it replaced (the longest idle found by looking at each). Each step lets the next one go
// and files a new one in its place, as a crowd that reconnects at the overall limit does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "server/shed_order.h"

namespace {

constexpr std::uint64_t kPerNetwork = 64;

std::string NetworkOf(std::uint64_t connection, std::uint64_t connections) {
    return "net" + std::to_string(connection % (connections / kPerNetwork + 1));
}

void BM_ShedOrder(benchmark::State& state) {
    const auto connections = static_cast<std::uint64_t>(state.range(0));
    server::ShedOrder order;
    std::unordered_map<std::uint64_t, server::ShedOrder::Place> places;
    std::uint64_t next = 0;
    for (; next < connections; ++next) {
        order.File(places[next], NetworkOf(next, connections), next);
    }
    for (auto _ : state) {
        const std::uint64_t victim = *order.Next();
        order.Unfile(places[victim]);
        places.erase(victim);
        order.File(places[next], NetworkOf(next, connections), next);
        ++next;
    }
}
BENCHMARK(BM_ShedOrder)->RangeMultiplier(10)->Range(1000, 1000000);

// The way it was: every connection looked at for the one waiting longest.
struct Waiting {
    bool requestStarted = false;
    std::chrono::steady_clock::time_point since;
    std::uint64_t id = 0;
};

void BM_ScanEveryConnection(benchmark::State& state) {
    const auto connections = static_cast<std::uint64_t>(state.range(0));
    std::unordered_map<std::uint64_t, std::unique_ptr<Waiting>> waiting;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t next = 0;
    const auto add = [&] {
        waiting.emplace(next, std::make_unique<Waiting>(
                                  Waiting{false, start + std::chrono::microseconds(next), next}));
        ++next;
    };
    while (next < connections) {
        add();
    }
    for (auto _ : state) {
        const Waiting* victim = nullptr;
        for (const auto& [id, connection] : waiting) {
            const auto rank = [](const Waiting& w) {
                return std::tuple(w.requestStarted, w.since, w.id);
            };
            if (victim == nullptr || rank(*connection) < rank(*victim)) {
                victim = connection.get();
            }
        }
        waiting.erase(victim->id);
        add();
    }
}
BENCHMARK(BM_ScanEveryConnection)->RangeMultiplier(10)->Range(1000, 100000);

}  // namespace

BENCHMARK_MAIN();
