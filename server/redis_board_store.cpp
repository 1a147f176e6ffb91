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
#include "server/name_forms.h"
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
constexpr int kMostDeleteAttempts = 3;
// Skeletons made for a board's older names, then the upload again as its own entry's name in
// another form, and once more should that entry have changed meanwhile.
constexpr int kMostUploadAttempts = 4;

// A member is the time its level was reached, in a fixed width so that members order by it,
// then the name; the scores are the levels negated, so ZRANGE lists the board's order.
constexpr std::size_t kTimeDigits = 13;
constexpr std::int64_t kLatestMs = 9'999'999'999'999;

// Every script that changes a board sets its version key to a token never used before (ARGV[1]),
// in the same step as the change, so that a reply kept by any instance is known stale at once.

// Each name's skeleton (NameForms::Skeleton) maps to the name in the board's "skeletons" hash, so
// that an upload finds a name that looks like its own in one step. A board from before skeletons
// gets them for its names once ("skeletons-ready" then exists), made by the first service that
// writes a name to it; names that share one are all kept, the first holding it.

// Keeps the better of the held and the new entry of `name` (the lower score), whose member is
// `held` when the name has an entry; 1 when the new one is kept. KEYS: version, entries, names.
// ARGV: token, (name), score, the 13 digits of the time, ...
constexpr const char* kKeepBestLua = R"lua(
local member = ARGV[4] .. name
if held then
  local score = redis.call('ZSCORE', KEYS[2], held)
  if score and tonumber(score) <= tonumber(ARGV[3]) then return 0 end
  redis.call('ZREM', KEYS[2], held)
end
redis.call('ZADD', KEYS[2], ARGV[3], member)
redis.call('HSET', KEYS[3], name, member)
redis.call('SET', KEYS[1], ARGV[1])
return 1
)lua";
// Loading: KEYS[4] the skeletons, ARGV[2] the name, ARGV[5] its skeleton. A new name takes its
// skeleton unless another holds it.
constexpr const char* kLoadNameLua = R"lua(
local name = ARGV[2]
local held = redis.call('HGET', KEYS[3], name)
if not held then redis.call('HSETNX', KEYS[4], ARGV[5], name) end
)lua";
// An upload: KEYS[4] the board's codes, KEYS[5] the skeletons, KEYS[6] skeletons-ready; ARGV[2]
// the name, ARGV[5] the private code, ARGV[6] the name's skeleton, ARGV[7] the name of the entry
// found to be the upload's own in another form ("" for none), ARGV[8] the most entries a board
// holds. -1, writing nothing, when the code is not the board's, -2 when the board has no
// skeletons yet, {-3, holder} when another name holds the skeleton, -4 when the name is new and
// the board full.
constexpr const char* kUploadNameLua = R"lua(
if redis.call('HGET', KEYS[4], 'private') ~= ARGV[5] then return -1 end
if redis.call('EXISTS', KEYS[6]) == 0 then return -2 end
local name = ARGV[2]
local held = redis.call('HGET', KEYS[3], name)
if not held then
  local holder = redis.call('HGET', KEYS[5], ARGV[6])
  if holder and holder ~= ARGV[7] then return {-3, holder} end
  if holder then
    name = holder
    held = redis.call('HGET', KEYS[3], name)
  else
    if redis.call('ZCARD', KEYS[2]) >= tonumber(ARGV[8]) then return -4 end
    redis.call('HSET', KEYS[5], ARGV[6], name)
  end
end
)lua";
// KEYS: names, skeletons, skeletons-ready. ARGV: name and skeleton, for each of the board's
// names; a name deleted since it was read takes none.
constexpr const char* kAdoptSkeletonsLua = R"lua(
for i = 1, #ARGV, 2 do
  if redis.call('HEXISTS', KEYS[1], ARGV[i]) == 1 then
    redis.call('HSETNX', KEYS[2], ARGV[i + 1], ARGV[i])
  end
end
redis.call('SET', KEYS[3], '1')
return 1
)lua";
// KEYS: version, codes. ARGV: token, private code, public code. 0 when there is no such board.
constexpr const char* kReplaceCodesLua = R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return 0 end
redis.call('HSET', KEYS[2], 'private', ARGV[2], 'public', ARGV[3])
redis.call('SET', KEYS[1], ARGV[1])
return 1
)lua";
// KEYS: version, entries, names, keys, the name's player, skeletons. ARGV: token, name, the hash
// of the name's key as read before ("" for none), the name's skeleton. 0 when the name has no
// entry, -1 when its key is no longer the one read.
constexpr const char* kDeleteEntryLua = R"lua(
local held = redis.call('HGET', KEYS[3], ARGV[2])
local key = redis.call('HGET', KEYS[4], ARGV[2])
if (key or '') ~= ARGV[3] then return -1 end
if not held and not key then return 0 end
if redis.call('HGET', KEYS[6], ARGV[4]) == ARGV[2] then redis.call('HDEL', KEYS[6], ARGV[4]) end
if held then
  redis.call('ZREM', KEYS[2], held)
  redis.call('HDEL', KEYS[3], ARGV[2])
end
if key then
  redis.call('HDEL', KEYS[4], ARGV[2])
  redis.call('DEL', KEYS[5])
end
redis.call('SET', KEYS[1], ARGV[1])
return 1
)lua";

// Verified boards: each key's entry is a hash "player:<key hash>" (issued, level, reached,
// played, name once attached, replay once raised); "keys" maps each attached name to its key's
// hash. A named entry is also in "entries" and "names", so downloads are those of every board.
// The scripts answer an array: a status (1 done, -1 not the board's code, -2 unknown key, -3 name
// taken, -4 another name, -5 another level, -6 too soon, -7 a lookalike name, -8 no skeletons
// yet, -9 the board full), then the entry's name, level, issued, reached and played, then the
// milliseconds to wait when too soon.

// KEYS: codes, player. ARGV: private code, issued.
constexpr const char* kAddPlayerLua = R"lua(
if redis.call('HGET', KEYS[1], 'private') ~= ARGV[1] then return {-1} end
if redis.call('EXISTS', KEYS[2]) == 1 then return {0} end
redis.call('HSET', KEYS[2], 'issued', ARGV[2], 'level', '1', 'reached', ARGV[2], 'played', '0')
return {1}
)lua";
// Reads the entry of KEYS[5] into `p` and answers for a missing code or key.
constexpr const char* kReadPlayerLua = R"lua(
if redis.call('HGET', KEYS[4], 'private') ~= ARGV[2] then return {-1} end
local p = redis.call('HMGET', KEYS[5], 'name', 'level', 'issued', 'reached', 'played')
if not p[2] then return {-2} end
local name = p[1] or ''
local function answer(status) return {status, name, p[2], p[3], p[4], p[5]} end
)lua";
// KEYS: version, entries, names, codes, player, keys, skeletons, skeletons-ready. ARGV: token,
// private code, name, key hash, the name's skeleton, the most entries a board holds.
constexpr const char* kAttachNameLua = R"lua(
if p[1] then
  if p[1] == ARGV[3] then return answer(1) end
  return answer(-4)
end
if redis.call('EXISTS', KEYS[8]) == 0 then return {-8} end
if redis.call('HEXISTS', KEYS[3], ARGV[3]) == 1 then return answer(-3) end
if redis.call('HEXISTS', KEYS[7], ARGV[5]) == 1 then return answer(-7) end
if redis.call('ZCARD', KEYS[2]) >= tonumber(ARGV[6]) then return answer(-9) end
local member = string.format('%013d', tonumber(p[4])) .. ARGV[3]
redis.call('ZADD', KEYS[2], -tonumber(p[2]), member)
redis.call('HSET', KEYS[3], ARGV[3], member)
redis.call('HSET', KEYS[6], ARGV[3], ARGV[4])
redis.call('HSET', KEYS[7], ARGV[5], ARGV[3])
redis.call('HSET', KEYS[5], 'name', ARGV[3])
redis.call('SET', KEYS[1], ARGV[1])
name = ARGV[3]
return answer(1)
)lua";
// KEYS: version, entries, names, codes, player. ARGV: token, private code, from level, played ms,
// now ms, replay.
constexpr const char* kRaiseLevelLua = R"lua(
if tonumber(p[2]) ~= tonumber(ARGV[3]) then return answer(-5) end
local late = tonumber(p[5]) + tonumber(ARGV[4]) - (tonumber(ARGV[5]) - tonumber(p[3]))
if late > 0 then
  local refused = answer(-6)
  refused[7] = tostring(late)
  return refused
end
p[2] = tostring(tonumber(ARGV[3]) + 1)
p[4] = ARGV[5]
p[5] = tostring(tonumber(p[5]) + tonumber(ARGV[4]))
redis.call('HSET', KEYS[5], 'level', p[2], 'reached', p[4], 'played', p[5], 'replay', ARGV[6])
if p[1] then
  local held = redis.call('HGET', KEYS[3], p[1])
  if held then redis.call('ZREM', KEYS[2], held) end
  local member = string.format('%013d', tonumber(p[4])) .. p[1]
  redis.call('ZADD', KEYS[2], -tonumber(p[2]), member)
  redis.call('HSET', KEYS[3], p[1], member)
  redis.call('SET', KEYS[1], ARGV[1])
end
return answer(1)
)lua";

std::string BoardKey(std::int64_t board, std::string_view part) {
    return "brimtol:{board:" + std::to_string(board) + "}:" + std::string(part);
}

std::string Score(std::int32_t level) {
    return std::to_string(-static_cast<std::int64_t>(level));
}

// The start of an entry's member.
std::string TimeDigits(std::int64_t updatedMs) {
    char time[kTimeDigits + 1];
    std::snprintf(time, sizeof time, "%013lld",
                  static_cast<long long>(std::clamp<std::int64_t>(updatedMs, 0, kLatestMs)));
    return time;
}

// Whether a script about a name found the board without skeletons yet.
bool NoSkeletonsYet(const redisReply& answer) {
    return answer.type == REDIS_REPLY_ARRAY && answer.elements == 1 &&
           answer.element[0]->type == REDIS_REPLY_INTEGER && answer.element[0]->integer == -8;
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

std::string PlayerKey(std::int64_t board, std::string_view keyHash) {
    return BoardKey(board, "player:" + std::string(keyHash));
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

// The entry in `fields` from `first` on: name (nil for none), level, issued, reached, played.
PlayerEntry ReadPlayer(const std::string& where, const redisReply& fields, std::size_t first) {
    if (fields.type != REDIS_REPLY_ARRAY || fields.elements < first + 5) {
        throw Unexpected(where, "player's entry");
    }
    const auto text = [&](std::size_t i) {
        const redisReply& field = *fields.element[first + i];
        if (field.type != REDIS_REPLY_STRING) {
            throw Unexpected(where, "field of a player's entry");
        }
        return Text(&field);
    };
    const redisReply& name = *fields.element[first];
    return {name.type == REDIS_REPLY_STRING ? std::string(Text(&name)) : std::string(),
            ReadNumber<std::int32_t>(where, text(1)), ReadNumber<std::int64_t>(where, text(2)),
            ReadNumber<std::int64_t>(where, text(3)), ReadNumber<std::int64_t>(where, text(4))};
}

// What a script about a key answered (see the scripts above).
KeyResult ReadKeyResult(const std::string& where, const redisReply& answer) {
    if (answer.type != REDIS_REPLY_ARRAY || answer.elements == 0 ||
        answer.element[0]->type != REDIS_REPLY_INTEGER) {
        throw Unexpected(where, "answer about a player key");
    }
    constexpr KeyOutcome kOutcomes[] = {KeyOutcome::NotTheBoardsCode, KeyOutcome::UnknownKey,
                                        KeyOutcome::NameTaken,        KeyOutcome::OtherName,
                                        KeyOutcome::LevelMoved,       KeyOutcome::TooSoon,
                                        KeyOutcome::NameLookalike};
    const long long status = answer.element[0]->integer;
    // -8, no skeletons yet, is the caller's to handle before it gets here.
    if (status != 1 && (status > -1 || status < -9 || status == -8)) {
        throw Unexpected(where, "answer about a player key");
    }
    KeyResult result{status == 1    ? KeyOutcome::Done
                     : status == -9 ? KeyOutcome::BoardFull
                                    : kOutcomes[-status - 1]};
    if (answer.elements >= 6) {
        result.entry = ReadPlayer(where, answer, 1);
    }
    if (result.outcome == KeyOutcome::TooSoon) {
        if (answer.elements != 7 || answer.element[6]->type != REDIS_REPLY_STRING) {
            throw Unexpected(where, "answer about a player key");
        }
        result.waitMs = ReadNumber<std::int64_t>(where, Text(answer.element[6]));
    }
    return result;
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
        std::string(kUploadNameLua) + kKeepBestLua,
        std::string(kLoadNameLua) + kKeepBestLua,
        kReplaceCodesLua,
        kDeleteEntryLua,
        kAddPlayerLua,
        std::string(kReadPlayerLua) + kAttachNameLua,
        std::string(kReadPlayerLua) + kRaiseLevelLua,
        kAdoptSkeletonsLua};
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

std::optional<std::string> RedisBoardStore::CrashLoss() const {
    return WithLink([&](Link& link) -> std::optional<std::string> {
        const std::vector<Reply> replies = link.connection->Run(
            {{"CONFIG", "GET", "appendonly"}, {"CONFIG", "GET", "appendfsync"}});
        std::string settings[2];
        for (std::size_t i = 0; i < replies.size(); ++i) {
            const redisReply& reply = *replies[i];
            if (reply.type == REDIS_REPLY_ERROR && !Transient(Text(&reply))) {
                return "its persistence settings cannot be read (CONFIG GET answered \"" +
                       std::string(Text(&reply)) +
                       "\"), so an acknowledged upload may be lost in a crash";
            }
            const redisReply& pair = Checked(Where(), replies[i]);
            if (pair.type != REDIS_REPLY_ARRAY || pair.elements != 2 ||
                pair.element[1]->type != REDIS_REPLY_STRING) {
                throw Unexpected(Where(), "answer to CONFIG GET");
            }
            settings[i] = std::string(Text(pair.element[1]));
        }
        if (settings[0] != "yes") {
            return "appendonly is " + settings[0] +
                   ": an acknowledged upload is lost when Redis stops (killed, out of memory, its "
                   "machine down) before its next snapshot";
        }
        if (settings[1] != "always") {
            return "appendfsync is " + settings[1] +
                   ": the uploads acknowledged in the last second or more are lost when its "
                   "machine crashes";
        }
        return std::nullopt;
    });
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
            reads.push_back(
                {"HMGET", BoardKey(numbers.back(), "codes"), "private", "public", "table"});
        }
        const std::vector<Reply> codes = link.connection->Run(reads);
        std::vector<StoredBoard> boards;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const redisReply& pair = Checked(Where(), codes[i]);
            if (pair.type == REDIS_REPLY_ARRAY && pair.elements == 3 &&
                pair.element[0]->type == REDIS_REPLY_STRING &&
                pair.element[1]->type == REDIS_REPLY_STRING) {
                StoredBoard& board =
                    boards.emplace_back(StoredBoard{numbers[i], std::string(Text(pair.element[0])),
                                                    std::string(Text(pair.element[1]))});
                if (pair.element[2]->type == REDIS_REPLY_STRING) {
                    board.levelTable = std::string(Text(pair.element[2]));
                }
            }
        }
        return boards;
    });
}

StoredBoard RedisBoardStore::AddBoard(const std::string& privateCode, const std::string& publicCode,
                                      const std::optional<std::string>& levelTable) {
    return WithLink([&](Link& link) {
        const Reply number = link.connection->Run(Command{"INCR", kLastBoardKey});
        if (Checked(Where(), number).type != REDIS_REPLY_INTEGER) {
            throw Unexpected(Where(), "board number");
        }
        const std::int64_t id = number->integer;
        // The codes first: a board listed is always a board that can be served.
        Command codes = {"HSET",    BoardKey(id, "codes"), "private", privateCode, "public",
                         publicCode};
        if (levelTable) {
            codes.insert(codes.end(), {"table", *levelTable});
        }
        const std::vector<Reply> written = link.connection->Run(
            {codes, {"ZADD", kBoardsKey, std::to_string(id), std::to_string(id)}});
        for (const Reply& reply : written) {
            Checked(Where(), reply);
        }
        return StoredBoard{id, privateCode, publicCode, levelTable};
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

UploadOutcome RedisBoardStore::AddUpload(const Upload& upload, std::string_view privateCode) {
    const std::int64_t board = upload.board;
    const std::string skeleton = NameForms::Skeleton(upload.name);
    return WithLink([&](Link& link) {
        std::string own;
        for (int attempt = 0; attempt < kMostUploadAttempts; ++attempt) {
            const Reply stored = RunScript(
                link, kUpload,
                {BoardKey(board, "version"), BoardKey(board, "entries"), BoardKey(board, "names"),
                 BoardKey(board, "codes"), BoardKey(board, "skeletons"),
                 BoardKey(board, "skeletons-ready"), NewToken(), upload.name, Score(upload.level),
                 TimeDigits(upload.updatedMs), std::string(privateCode), skeleton, own,
                 std::to_string(kMaxEntries)},
                6);
            if (stored->type == REDIS_REPLY_INTEGER && stored->integer == -2) {
                AdoptSkeletons(link, board);
                continue;
            }
            if (stored->type == REDIS_REPLY_INTEGER) {
                return stored->integer == -1   ? UploadOutcome::NotTheBoardsCode
                       : stored->integer == -4 ? UploadOutcome::BoardFull
                                               : UploadOutcome::Done;
            }
            if (stored->type != REDIS_REPLY_ARRAY || stored->elements != 2 ||
                stored->element[1]->type != REDIS_REPLY_STRING) {
                throw Unexpected(Where(), "answer to an upload");
            }
            const std::string holder(Text(stored->element[1]));
            // The entry's own name, stored in another form before names were normalised.
            if (NameForms::Stored(holder) != upload.name) {
                return UploadOutcome::NameLookalike;
            }
            own = holder;
        }
        throw std::runtime_error(Where() + ": the entry a name looks like kept changing");
    });
}

void RedisBoardStore::AdoptSkeletons(Link& link, std::int64_t board) const {
    const Reply names = link.connection->Run(Command{"HKEYS", BoardKey(board, "names")});
    if (Checked(Where(), names).type != REDIS_REPLY_ARRAY) {
        throw Unexpected(Where(), "answer to a board's names");
    }
    std::vector<std::string> keysAndArgs = {BoardKey(board, "names"), BoardKey(board, "skeletons"),
                                            BoardKey(board, "skeletons-ready")};
    for (std::size_t i = 0; i < names->elements; ++i) {
        const std::string_view name = Text(names->element[i]);
        keysAndArgs.emplace_back(name);
        keysAndArgs.push_back(NameForms::Skeleton(name));
    }
    RunScript(link, kAdoptSkeletons, std::move(keysAndArgs), 3);
}

void RedisBoardStore::AddUploads(std::span<const Upload> uploads) {
    WithLink([&](Link& link) {
        std::vector<Command> calls;
        calls.reserve(uploads.size());
        for (const Upload& upload : uploads) {
            calls.push_back(
                ScriptCall(link, kKeepBest,
                           {BoardKey(upload.board, "version"), BoardKey(upload.board, "entries"),
                            BoardKey(upload.board, "names"), BoardKey(upload.board, "skeletons"),
                            NewToken(), upload.name, Score(upload.level),
                            TimeDigits(upload.updatedMs), NameForms::Skeleton(upload.name)},
                           4));
        }
        for (const Reply& reply : link.connection->Run(calls)) {
            Checked(Where(), reply);
        }
        return true;
    });
}

bool RedisBoardStore::DeleteEntry(std::int64_t board, const std::string& name) {
    const std::string skeleton = NameForms::Skeleton(name);
    return WithLink([&](Link& link) {
        // The player's key is named by its hash, read first; the script deletes only if the name
        // still has that key, else it is read again.
        for (int attempt = 0; attempt < kMostDeleteAttempts; ++attempt) {
            const Reply key = link.connection->Run(Command{"HGET", BoardKey(board, "keys"), name});
            const std::string hash = Checked(Where(), key).type == REDIS_REPLY_STRING
                                         ? std::string(Text(key.get()))
                                         : std::string();
            const Reply deleted = RunScript(
                link, kDeleteEntry,
                {BoardKey(board, "version"), BoardKey(board, "entries"), BoardKey(board, "names"),
                 BoardKey(board, "keys"), PlayerKey(board, hash), BoardKey(board, "skeletons"),
                 NewToken(), name, hash, skeleton},
                6);
            if (deleted->integer >= 0) {
                return deleted->integer == 1;
            }
        }
        throw std::runtime_error(Where() + ": the entry's key kept changing while it was deleted");
    });
}

KeyOutcome RedisBoardStore::AddPlayer(std::int64_t board, std::string_view privateCode,
                                      const std::string& keyHash, std::int64_t issuedMs) {
    return WithLink([&](Link& link) {
        const Reply added = RunScript(link, kAddPlayer,
                                      {BoardKey(board, "codes"), PlayerKey(board, keyHash),
                                       std::string(privateCode), std::to_string(issuedMs)},
                                      2);
        if (added->type == REDIS_REPLY_ARRAY && added->elements == 1 &&
            added->element[0]->integer == 0) {
            throw std::runtime_error(Where() + ": a new player key is there already");
        }
        return ReadKeyResult(Where(), *added).outcome;
    });
}

KeyResult RedisBoardStore::FindPlayer(std::int64_t board, std::string_view privateCode,
                                      const std::string& keyHash) const {
    return WithLink([&](Link& link) -> KeyResult {
        const std::vector<Reply> replies = link.connection->Run(
            {{"MULTI"},
             {"HGET", BoardKey(board, "codes"), "private"},
             {"HMGET", PlayerKey(board, keyHash), "name", "level", "issued", "reached", "played"},
             {"EXEC"}});
        for (const Reply& reply : replies) {
            Checked(Where(), reply);
        }
        const redisReply& results = *replies.back();
        if (results.type != REDIS_REPLY_ARRAY || results.elements != 2 ||
            results.element[1]->type != REDIS_REPLY_ARRAY || results.element[1]->elements != 5) {
            throw Unexpected(Where(), "answer to a player's entry");
        }
        const redisReply& code = *results.element[0];
        if (code.type != REDIS_REPLY_STRING || !BoardCodes::Matches(privateCode, Text(&code))) {
            return {KeyOutcome::NotTheBoardsCode};
        }
        const redisReply& fields = *results.element[1];
        if (fields.element[1]->type != REDIS_REPLY_STRING) {
            return {KeyOutcome::UnknownKey};
        }
        return {KeyOutcome::Done, ReadPlayer(Where(), fields, 0)};
    });
}

KeyResult RedisBoardStore::AttachName(std::int64_t board, std::string_view privateCode,
                                      const std::string& keyHash, const std::string& name) {
    const std::string skeleton = NameForms::Skeleton(name);
    return WithLink([&](Link& link) {
        // Once more after the board's older names got their skeletons.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Reply attached = RunScript(
                link, kAttachName,
                {BoardKey(board, "version"), BoardKey(board, "entries"), BoardKey(board, "names"),
                 BoardKey(board, "codes"), PlayerKey(board, keyHash), BoardKey(board, "keys"),
                 BoardKey(board, "skeletons"), BoardKey(board, "skeletons-ready"), NewToken(),
                 std::string(privateCode), name, keyHash, skeleton, std::to_string(kMaxEntries)},
                8);
            if (NoSkeletonsYet(*attached)) {
                AdoptSkeletons(link, board);
                continue;
            }
            KeyResult result = ReadKeyResult(Where(), *attached);
            // The entry's own name, stored in another form before names were normalised.
            if (result.outcome == KeyOutcome::OtherName &&
                NameForms::Stored(result.entry.name) == name) {
                result.outcome = KeyOutcome::Done;
            }
            return result;
        }
        throw std::runtime_error(Where() + ": a board's names got no skeletons");
    });
}

KeyResult RedisBoardStore::RaiseLevel(const LevelRaise& raise, std::string_view privateCode) {
    return WithLink([&](Link& link) {
        const std::int64_t board = raise.board;
        const Reply raised = RunScript(
            link, kRaiseLevel,
            {BoardKey(board, "version"), BoardKey(board, "entries"), BoardKey(board, "names"),
             BoardKey(board, "codes"), PlayerKey(board, raise.keyHash), NewToken(),
             std::string(privateCode), std::to_string(raise.fromLevel),
             std::to_string(raise.playedMs), std::to_string(raise.nowMs), raise.replay},
            5);
        return ReadKeyResult(Where(), *raised);
    });
}

std::optional<std::string> RedisBoardStore::ReplayOf(std::int64_t board,
                                                     std::string_view publicCode,
                                                     const std::string& name) const {
    return WithLink([&](Link& link) -> std::optional<std::string> {
        const std::vector<Reply> replies =
            link.connection->Run({{"MULTI"},
                                  {"HGET", BoardKey(board, "codes"), "public"},
                                  {"HGET", BoardKey(board, "keys"), name},
                                  {"EXEC"}});
        for (const Reply& reply : replies) {
            Checked(Where(), reply);
        }
        const redisReply& results = *replies.back();
        if (results.type != REDIS_REPLY_ARRAY || results.elements != 2) {
            throw Unexpected(Where(), "answer to a replay's key");
        }
        const redisReply& code = *results.element[0];
        const redisReply& key = *results.element[1];
        if (code.type != REDIS_REPLY_STRING || !BoardCodes::Matches(publicCode, Text(&code)) ||
            key.type != REDIS_REPLY_STRING) {
            return std::nullopt;
        }
        const Reply replay =
            link.connection->Run(Command{"HGET", PlayerKey(board, Text(&key)), "replay"});
        if (Checked(Where(), replay).type != REDIS_REPLY_STRING) {
            return std::nullopt;
        }
        return std::string(Text(replay.get()));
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
