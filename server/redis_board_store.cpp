#include "server/redis_board_store.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>

#include "server/board_codes.h"
#include "server/store_unavailable.h"

namespace server {

namespace {

using Command = RedisConnection::Command;
using Reply = RedisConnection::Reply;

constexpr const char* kBoardsKey = "brimtol:boards";
constexpr const char* kLastBoardKey = "brimtol:last-board";
constexpr std::size_t kMostIdle = 64;
constexpr auto kFirstBackoff = std::chrono::milliseconds(100);
constexpr auto kMostBackoff = std::chrono::milliseconds(2000);

// A member is the time its level was reached, in a fixed width so that members order by it,
// then the name; the scores are the levels negated, so ZRANGE lists the board's order.
constexpr std::size_t kTimeDigits = 13;
constexpr std::int64_t kLatestMs = 9'999'999'999'999;

// Every script that changes a board sets its version key to a token never used before (ARGV[1]),
// in the same step as the change, so that a reply kept by any instance is known stale at once.

// KEYS: version, entries, names. ARGV: token, name, score, member. Keeps the better of the held
// and the new entry of the name (the lower score); 1 when the new one is kept.
constexpr const char* kKeepBestLua = R"lua(
local held = redis.call('HGET', KEYS[3], ARGV[2])
if held then
  local score = redis.call('ZSCORE', KEYS[2], held)
  if score and tonumber(score) <= tonumber(ARGV[3]) then return 0 end
  redis.call('ZREM', KEYS[2], held)
end
redis.call('ZADD', KEYS[2], ARGV[3], ARGV[4])
redis.call('HSET', KEYS[3], ARGV[2], ARGV[4])
redis.call('SET', KEYS[1], ARGV[1])
return 1
)lua";
// As above with KEYS[4] the board's codes and ARGV[5] the private code: -1, writing nothing,
// when it is not the board's.
constexpr const char* kCheckPrivateLua =
    "if redis.call('HGET', KEYS[4], 'private') ~= ARGV[5] then return -1 end\n";
// KEYS: version, codes. ARGV: token, private code, public code. 0 when there is no such board.
constexpr const char* kReplaceCodesLua = R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return 0 end
redis.call('HSET', KEYS[2], 'private', ARGV[2], 'public', ARGV[3])
redis.call('SET', KEYS[1], ARGV[1])
return 1
)lua";
// KEYS: version, entries, names. ARGV: token, name. 0 when the name has no entry.
constexpr const char* kDeleteEntryLua = R"lua(
local held = redis.call('HGET', KEYS[3], ARGV[2])
if not held then return 0 end
redis.call('ZREM', KEYS[2], held)
redis.call('HDEL', KEYS[3], ARGV[2])
redis.call('SET', KEYS[1], ARGV[1])
return 1
)lua";

std::string BoardKey(std::int64_t board, std::string_view part) {
    return "brimtol:{board:" + std::to_string(board) + "}:" + std::string(part);
}

std::string Score(std::int32_t level) {
    return std::to_string(-static_cast<std::int64_t>(level));
}

std::string Member(const Upload& upload) {
    char time[kTimeDigits + 1];
    std::snprintf(time, sizeof time, "%013lld",
                  static_cast<long long>(std::clamp<std::int64_t>(upload.updatedMs, 0, kLatestMs)));
    return time + upload.name;
}

// Tokens of versions are this store's own prefix and a count: no two stores draw the same prefix,
// and a store never counts back, so no token repeats, not even after Redis lost its latest writes
// and the board went back to an older state.
std::string NewTokenPrefix() {
    std::random_device source;
    std::uniform_int_distribution<std::uint64_t> draw;
    char prefix[40];
    std::snprintf(prefix, sizeof prefix,
                  "%016llx%016llx:", static_cast<unsigned long long>(draw(source)),
                  static_cast<unsigned long long>(draw(source)));
    return prefix;
}

std::string_view Text(const redisReply* reply) {
    return {reply->str, reply->len};
}

// An answer the server gives while it cannot serve for a while, or not yet: the request may
// succeed later, so it counts as the server being away. Any other error is ours to fix.
bool Transient(std::string_view error) {
    constexpr std::string_view kTransient[] = {"LOADING",    "BUSY ",    "OOM ",        "READONLY",
                                               "MASTERDOWN", "TRYAGAIN", "CLUSTERDOWN", "MISCONF",
                                               "NOREPLICAS", "NOAUTH"};
    return std::any_of(std::begin(kTransient), std::end(kTransient),
                       [&](std::string_view prefix) { return error.starts_with(prefix); });
}

// Throws for an error reply: StoreUnavailable when it is one of a passing state. Replies never
// repeat the arguments they came with, so no code reaches the message.
const redisReply& Checked(const std::string& where, const Reply& reply) {
    if (reply->type == REDIS_REPLY_ERROR) {
        const std::string message = where + ": " + std::string(Text(reply.get()));
        if (Transient(Text(reply.get()))) {
            throw StoreUnavailable(message);
        }
        throw std::runtime_error(message);
    }
    return *reply;
}

std::runtime_error Unexpected(const std::string& where, const char* what) {
    return std::runtime_error(where + ": unexpected " + std::string(what) +
                              "; is this server shared with another program?");
}

template <class Number>
Number ReadNumber(const std::string& where, std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw Unexpected(where, "number in a board");
    }
    return value;
}

StoredEntry ReadEntry(const std::string& where, const redisReply& member, const redisReply& score) {
    const std::string_view text = Text(&member);
    if (member.type != REDIS_REPLY_STRING || score.type != REDIS_REPLY_STRING ||
        text.size() < kTimeDigits) {
        throw Unexpected(where, "entry in a board");
    }
    const auto level = -ReadNumber<std::int64_t>(where, Text(&score));
    if (level < std::numeric_limits<std::int32_t>::min() ||
        level > std::numeric_limits<std::int32_t>::max()) {
        throw Unexpected(where, "level in a board");
    }
    return {std::string(text.substr(kTimeDigits)), static_cast<std::int32_t>(level),
            ReadNumber<std::int64_t>(where, text.substr(0, kTimeDigits))};
}

}  // namespace

RedisBoardStore::RedisBoardStore(Settings settings)
    : settings_(std::move(settings)), tokenPrefix_(NewTokenPrefix()) {}

std::string RedisBoardStore::NewToken() const {
    return tokenPrefix_ + std::to_string(++changes_);
}

const std::string& RedisBoardStore::ScriptText(Script script) {
    static const std::array<std::string, kScripts> texts = {
        std::string(kCheckPrivateLua) + kKeepBestLua, kKeepBestLua, kReplaceCodesLua,
        kDeleteEntryLua};
    return texts[script];
}

template <class Use>
auto RedisBoardStore::WithLink(Use&& use) const {
    const bool probe = ThrowWhileBackingOff();
    const Clock::time_point started = Clock::now();
    for (int attempt = 0;; ++attempt) {
        Link link;
        try {
            link = TakeLink();
            auto result = use(link);
            GiveBack(std::move(link));
            MarkUp(started);
            return result;
        } catch (const StoreUnavailable& failure) {
            const bool reused = link.reused;
            const bool lost = !link.connection || link.connection->Lost();
            const bool timedOut = link.connection && link.connection->TimedOut();
            if (lost) {
                DropIdle();
            } else {
                GiveBack(std::move(link));
            }
            // A server that restarted left every pooled connection closed: a fresh one tells
            // whether it is back. One that did not answer in time is not asked twice.
            if (lost && reused && !timedOut && attempt == 0) {
                continue;
            }
            MarkDown(failure.what(), started, probe);
            throw;
        } catch (...) {
            // The server answered, if only with something we cannot use.
            GiveBack(std::move(link));
            MarkUp(started);
            throw;
        }
    }
}

RedisBoardStore::Link RedisBoardStore::TakeLink() const {
    Link link;
    {
        std::lock_guard lock(linksMutex_);
        if (!idle_.empty()) {
            link = std::move(idle_.back());
            idle_.pop_back();
            link.reused = true;
            return link;
        }
        link.generation = generation_;
    }
    link.connection = std::make_unique<RedisConnection>(settings_.address, settings_.timeout);
    LoadScripts(link);
    return link;
}

void RedisBoardStore::GiveBack(Link link) const {
    std::lock_guard lock(linksMutex_);
    if (link.connection && !link.connection->Lost() && link.generation == generation_ &&
        idle_.size() < kMostIdle) {
        link.reused = false;
        idle_.push_back(std::move(link));
    }
}

void RedisBoardStore::DropIdle() const {
    std::lock_guard lock(linksMutex_);
    ++generation_;
    idle_.clear();
}

void RedisBoardStore::LoadScripts(Link& link) const {
    std::vector<Command> loads;
    for (int script = 0; script < kScripts; ++script) {
        loads.push_back({"SCRIPT", "LOAD", ScriptText(static_cast<Script>(script))});
    }
    const std::vector<Reply> digests = link.connection->Run(loads);
    for (std::size_t i = 0; i < digests.size(); ++i) {
        const redisReply& digest = Checked(Where(), digests[i]);
        if (digest.type != REDIS_REPLY_STRING) {
            throw Unexpected(Where(), "answer to SCRIPT LOAD");
        }
        link.digests[i] = std::string(Text(&digest));
    }
}

Command RedisBoardStore::ScriptCall(const Link& link, Script script,
                                    std::vector<std::string> keysAndArgs, std::size_t keys) const {
    Command call = {"EVALSHA", link.digests[script], std::to_string(keys)};
    call.insert(call.end(), std::make_move_iterator(keysAndArgs.begin()),
                std::make_move_iterator(keysAndArgs.end()));
    return call;
}

Reply RedisBoardStore::RunScript(Link& link, Script script, std::vector<std::string> keysAndArgs,
                                 std::size_t keys) const {
    const Command call = ScriptCall(link, script, std::move(keysAndArgs), keys);
    Reply reply = link.connection->Run(call);
    // The server forgets its scripts when it restarts or is told to; load them again once.
    if (reply->type == REDIS_REPLY_ERROR && Text(reply.get()).starts_with("NOSCRIPT")) {
        LoadScripts(link);
        Command again = call;
        again[1] = link.digests[script];
        reply = link.connection->Run(again);
    }
    Checked(Where(), reply);
    return reply;
}

bool RedisBoardStore::ThrowWhileBackingOff() const {
    std::lock_guard lock(healthMutex_);
    if (!down_) {
        return false;
    }
    if (probing_ || Clock::now() < nextTry_) {
        throw StoreUnavailable(Where() + ": unreachable; trying again shortly");
    }
    // This call tries; the others keep failing at once until it knows.
    probing_ = true;
    return true;
}

void RedisBoardStore::MarkDown(const std::string& reason, Clock::time_point started,
                               bool probe) const {
    std::lock_guard lock(healthMutex_);
    const Clock::time_point now = Clock::now();
    if (!down_) {
        // A call that began before the server was last found back tells nothing new.
        if (started < changed_) {
            return;
        }
        down_ = true;
        changed_ = now;
        backoff_ = kFirstBackoff;
        nextTry_ = now + backoff_;
        std::fprintf(stderr, "leaderboard: %s; uploads and downloads answer 503 while it is away\n",
                     reason.c_str());
    } else if (probe) {
        probing_ = false;
        backoff_ = std::min(backoff_ * 2, kMostBackoff);
        nextTry_ = now + backoff_;
    }
}

void RedisBoardStore::MarkUp(Clock::time_point started) const {
    std::lock_guard lock(healthMutex_);
    // Only a call that began after the server went away tells that it is back.
    if (down_ && started >= changed_) {
        down_ = false;
        probing_ = false;
        changed_ = Clock::now();
        std::fprintf(stderr, "leaderboard: %s is back\n", Where().c_str());
    }
}

std::vector<StoredBoard> RedisBoardStore::Boards() const {
    return WithLink([&](Link& link) {
        const Reply ids = link.connection->Run(Command{"ZRANGE", kBoardsKey, "0", "-1"});
        if (Checked(Where(), ids).type != REDIS_REPLY_ARRAY) {
            throw Unexpected(Where(), "board list");
        }
        std::vector<std::int64_t> numbers;
        std::vector<Command> reads;
        for (std::size_t i = 0; i < ids->elements; ++i) {
            numbers.push_back(ReadNumber<std::int64_t>(Where(), Text(ids->element[i])));
            reads.push_back({"HMGET", BoardKey(numbers.back(), "codes"), "private", "public"});
        }
        const std::vector<Reply> codes = link.connection->Run(reads);
        std::vector<StoredBoard> boards;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const redisReply& pair = Checked(Where(), codes[i]);
            if (pair.type == REDIS_REPLY_ARRAY && pair.elements == 2 &&
                pair.element[0]->type == REDIS_REPLY_STRING &&
                pair.element[1]->type == REDIS_REPLY_STRING) {
                boards.push_back({numbers[i], std::string(Text(pair.element[0])),
                                  std::string(Text(pair.element[1]))});
            }
        }
        return boards;
    });
}

StoredBoard RedisBoardStore::AddBoard(const std::string& privateCode,
                                      const std::string& publicCode) {
    return WithLink([&](Link& link) {
        const Reply number = link.connection->Run(Command{"INCR", kLastBoardKey});
        if (Checked(Where(), number).type != REDIS_REPLY_INTEGER) {
            throw Unexpected(Where(), "board number");
        }
        const std::int64_t id = number->integer;
        // The codes first: a board listed is always a board that can be served.
        const std::vector<Reply> written = link.connection->Run(
            {{"HSET", BoardKey(id, "codes"), "private", privateCode, "public", publicCode},
             {"ZADD", kBoardsKey, std::to_string(id), std::to_string(id)}});
        for (const Reply& reply : written) {
            Checked(Where(), reply);
        }
        return StoredBoard{id, privateCode, publicCode};
    });
}

bool RedisBoardStore::ReplaceCodes(std::int64_t board, const std::string& privateCode,
                                   const std::string& publicCode) {
    return WithLink([&](Link& link) {
        return RunScript(link, kReplaceCodes,
                         {BoardKey(board, "version"), BoardKey(board, "codes"), NewToken(),
                          privateCode, publicCode},
                         2)
                   ->integer == 1;
    });
}

bool RedisBoardStore::AddUpload(const Upload& upload, std::string_view privateCode) {
    return WithLink([&](Link& link) {
        const Reply stored =
            RunScript(link, kUpload,
                      {BoardKey(upload.board, "version"), BoardKey(upload.board, "entries"),
                       BoardKey(upload.board, "names"), BoardKey(upload.board, "codes"), NewToken(),
                       upload.name, Score(upload.level), Member(upload), std::string(privateCode)},
                      4);
        return stored->type == REDIS_REPLY_INTEGER && stored->integer >= 0;
    });
}

void RedisBoardStore::AddUploads(std::span<const Upload> uploads) {
    WithLink([&](Link& link) {
        std::vector<Command> calls;
        calls.reserve(uploads.size());
        for (const Upload& upload : uploads) {
            calls.push_back(
                ScriptCall(link, kKeepBest,
                           {BoardKey(upload.board, "version"), BoardKey(upload.board, "entries"),
                            BoardKey(upload.board, "names"), NewToken(), upload.name,
                            Score(upload.level), Member(upload)},
                           3));
        }
        for (const Reply& reply : link.connection->Run(calls)) {
            Checked(Where(), reply);
        }
        return true;
    });
}

bool RedisBoardStore::DeleteEntry(std::int64_t board, const std::string& name) {
    return WithLink([&](Link& link) {
        return RunScript(link, kDeleteEntry,
                         {BoardKey(board, "version"), BoardKey(board, "entries"),
                          BoardKey(board, "names"), NewToken(), name},
                         3)
                   ->integer == 1;
    });
}

std::optional<std::string> RedisBoardStore::BoardVersion(std::int64_t board,
                                                         std::string_view publicCode) const {
    return WithLink([&](Link& link) -> std::optional<std::string> {
        const std::vector<Reply> replies =
            link.connection->Run({{"MULTI"},
                                  {"HGET", BoardKey(board, "codes"), "public"},
                                  {"GET", BoardKey(board, "version")},
                                  {"EXEC"}});
        for (const Reply& reply : replies) {
            Checked(Where(), reply);
        }
        const redisReply& results = *replies.back();
        if (results.type != REDIS_REPLY_ARRAY || results.elements != 2) {
            throw Unexpected(Where(), "answer to a board's version");
        }
        const redisReply& code = *results.element[0];
        if (code.type != REDIS_REPLY_STRING || !BoardCodes::Matches(publicCode, Text(&code))) {
            return std::nullopt;
        }
        // A board no script has changed yet has no version key; it is at its first version.
        const redisReply& version = *results.element[1];
        return version.type == REDIS_REPLY_STRING ? std::string(Text(&version)) : std::string();
    });
}

std::optional<std::vector<StoredEntry>> RedisBoardStore::BestEntries(std::int64_t board,
                                                                     std::string_view publicCode,
                                                                     int limit) const {
    return WithLink([&](Link& link) -> std::optional<std::vector<StoredEntry>> {
        // A transaction rather than a script: the server sends a long range straight out, where
        // a script would turn it into a table of its own and back.
        const std::vector<Reply> replies = link.connection->Run(
            {{"MULTI"},
             {"HGET", BoardKey(board, "codes"), "public"},
             {"ZRANGE", BoardKey(board, "entries"), "0", std::to_string(limit - 1), "WITHSCORES"},
             {"EXEC"}});
        for (const Reply& reply : replies) {
            Checked(Where(), reply);
        }
        const redisReply& results = *replies.back();
        if (results.type != REDIS_REPLY_ARRAY || results.elements != 2 ||
            results.element[1]->type != REDIS_REPLY_ARRAY ||
            results.element[1]->elements % 2 != 0) {
            throw Unexpected(Where(), "answer to a board's download");
        }
        const redisReply& code = *results.element[0];
        if (code.type != REDIS_REPLY_STRING || !BoardCodes::Matches(publicCode, Text(&code))) {
            return std::nullopt;
        }
        const redisReply& rows = *results.element[1];
        std::vector<StoredEntry> entries;
        entries.reserve(rows.elements / 2);
        for (std::size_t i = 0; i < rows.elements; i += 2) {
            entries.push_back(ReadEntry(Where(), *rows.element[i], *rows.element[i + 1]));
        }
        return entries;
    });
}

}  // namespace server
