/*
 * Picks the storage backend: the database file without a URL, else Redis, whose address is parsed
 * first, so a malformed one throws before a store exists.
 */
#include "server/board_store.h"

#include "server/leaderboard_store.h"
#include "server/redis_address.h"
#include "server/redis_board_store.h"

namespace server {

std::unique_ptr<BoardStore> BoardStore::Open(const std::filesystem::path& db,
                                             const std::string& url) {
    if (url.empty()) {
        return std::make_unique<LeaderboardStore>(db);
    }
    return std::make_unique<RedisBoardStore>(RedisBoardStore::Settings{RedisAddress::Parse(url)});
}

}  // namespace server
