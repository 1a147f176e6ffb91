#pragma once

// A fresh board store of either kind for the service tests, so that one test runs against both:
// a SQLite file in a scratch folder, or a redis-server of its own on 127.0.0.1 with its files
// there too.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "server/board_store.h"
#include "server/leaderboard_server.h"
#include "soak/redis_process.h"
#include "tests/server/leaderboard_test_support.h"

namespace server::test {

enum class StoreKind { Sqlite, Redis };

inline std::string StoreKindName(const testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Redis";
}

inline void PrintTo(StoreKind kind, std::ostream* out) {
    *out << (kind == StoreKind::Sqlite ? "Sqlite" : "Redis");
}

class TestStore {
  public:
    explicit TestStore(StoreKind kind, soak::RedisProcess::Options redisOptions = {})
        : kind(kind), durable(kind == StoreKind::Sqlite || redisOptions.durable) {
        if (kind == StoreKind::Redis) {
            redis.emplace(scratch.path, redisOptions);
        }
    }

    // The service's options for this store, logging nothing, with downloads as many as a test
    // asks for (a test of their limits sets its own). A Redis of the tests' that keeps nothing
    // through a crash is served all the same.
    LeaderboardServer::Options Options() const {
        LeaderboardServer::Options options;
        if (redis) {
            options.store = redis->Url();
        } else {
            options.db = Db();
        }
        options.log = false;
        options.downloadBurst = options.downloadRate = 1e9;
        options.networkDownloadBurst = options.networkDownloadRate = 1e9;
        options.acceptUploadLoss = !durable;
        return options;
    }
    // What `serve` takes beside the store's options to serve it as Options() does.
    std::vector<std::string> ServeArgs() const {
        std::vector<std::string> args = {
            "--download-burst",         "1e9", "--download-rate",         "1e9",
            "--network-download-burst", "1e9", "--network-download-rate", "1e9"};
        if (!durable) {
            args.push_back("--accept-upload-loss");
        }
        return args;
    }
    // The command line's option naming this store.
    std::vector<std::string> Args() const {
        return redis ? std::vector<std::string>{"--store", redis->Url()}
                     : std::vector<std::string>{"--db", Db().string()};
    }
    // The store opened as the service opens it, to look at or load rows directly.
    std::unique_ptr<BoardStore> Open() const {
        const LeaderboardServer::Options options = Options();
        return BoardStore::Open(options.db, options.store);
    }

    std::filesystem::path Db() const { return scratch.path / "leaderboard.sqlite3"; }
    soak::RedisProcess& Redis() { return *redis; }

    StoreKind kind;
    // Whether an acknowledged upload survives a crash of the store's server or machine.
    bool durable;
    ScratchFolder scratch;

  private:
    std::optional<soak::RedisProcess> redis;
};

}  // namespace server::test
