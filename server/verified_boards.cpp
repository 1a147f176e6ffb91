/*
 * Answers the key, name, replay and download requests of a board whose uploads are checked by
 * playing them. A handler checks the body and the key before it asks the store, and the first
 * check that fails returns its HttpResponse; helpers hand such a refusal back in a variant or an
 * optional. A replay goes further: it is decoded, compared with the board and the verifier, held
 * against the time since the key was issued, played, and then offered to the store, which has the
 * last word. The one state kept here is the set of boards already warned about.
 */
#include "server/verified_boards.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "replay/replay_codec.h"
#include "server/board_store.h"
#include "server/name_forms.h"
#include "server/name_rules.h"
#include "server/player_keys.h"
#include "server/verifier_pool.h"

namespace server {

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
// How soon a client may try again when no verifier could take its replay.
constexpr int kBusyRetryAfterSeconds = 1;

HttpResponse Text(int status, std::string line) {
    return {status, {{"Cache-Control", "no-store"}, {"Content-Type", kTextType}}, line + "\n"};
}

HttpResponse Json(const nlohmann::ordered_json& body) {
    // The replace handler puts U+FFFD where a string is not valid UTF-8; with the default handler
    // dump would throw and the request would end without this answer. The ordered type keeps
    // members in the order they were written.
    return {200,
            {{"Cache-Control", "no-store"}, {"Content-Type", "application/json"}},
            body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

HttpResponse WithRetryAfter(HttpResponse response, std::int64_t seconds) {
    response.headers.emplace_back("Retry-After", std::to_string(seconds));
    return response;
}

// The one answer for an unknown code, as every other route gives it.
HttpResponse NotFound() {
    return Text(404, "not found");
}

std::int64_t UnixMilliseconds() {
    using namespace std::chrono;
    // Wall-clock time, because these values are stored with a key and compared in later requests,
    // perhaps after a restart; a steady clock's readings mean nothing to another run.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool IsJson(std::string_view contentType) {
    // Without a ';' find gives npos and substr keeps the whole value. "Application/JSON;
    // charset=utf-8" is cut to "Application/JSON", then lowered to "application/json", and
    // matches.
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    std::string lower;
    for (const char c : type) {
        if (c != ' ' && c != '\t') {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return lower == "application/json";
}

using Fields = std::map<std::string, std::string>;

// The body's members: a JSON object of strings, each named in `allowed`; otherwise the 400 that
// says what the body must be.
std::variant<Fields, HttpResponse> ReadBody(const HttpRequest& request,
                                            std::initializer_list<std::string_view> allowed,
                                            const char* shape) {
    const HttpResponse refused = Text(400, std::string("body: not ") + shape);
    if (!IsJson(request.Header("content-type"))) {
        return Text(400, std::string("body: not JSON (Content-Type application/json): ") + shape);
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an object, so it takes the same refusal as a body of another shape.
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        return refused;
    }
    Fields fields;
    for (const auto& [name, value] : body.items()) {
        // An unlisted name or a value that is not a string refuses the whole body. A missing
        // member does not: "{}" passes with no fields, so callers have to look for each member
        // they need.
        if (!value.is_string() ||
            std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            return refused;
        }
        fields[name] = value.get<std::string>();
    }
    return fields;
}

// The key's hash, or the 401 or 403 that refuses it.
std::variant<std::string, HttpResponse> KeyHash(const Fields& fields) {
    // A missing and an empty key are both 401, since no key was offered; a key that was offered
    // and is not accepted is 403.
    const auto key = fields.find("key");
    if (key == fields.end() || key->second.empty()) {
        return Text(401, "no player key");
    }
    // A key of another shape was never issued; it is refused like any unknown one.
    if (!PlayerKeys::IsKeyShape(key->second)) {
        return Text(403, "unknown player key");
    }
    return PlayerKeys::Hash(key->second);
}

std::string TableText(std::uint64_t table) {
    // Sixteen digits and the terminating NUL. The zero padding and lower case matter because
    // tables are compared as text: 0xab becomes "00000000000000ab", the form a verifier's identity
    // must have too.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, table);
    return text;
}

// Why the replay may not raise an entry of `board` at `level`, before it is played; nothing
// when it may.
std::optional<HttpResponse> ReplayProblem(const brimtol::Replay& replay,
                                          const VerifierPool::Identity& verifier,
                                          const StoredBoard& board, std::int32_t level) {
    // These comparisons cost no verifier time, so they come before the replay is played. The board
    // must have a level table, as it is dereferenced below; Replay has already matched that table
    // with the verifier's through PlaysTable.
    if (replay.rulesVersion != verifier.rulesVersion) {
        return Text(422, "the replay was made under the game's rules version " +
                             std::to_string(replay.rulesVersion) + "; this service plays version " +
                             std::to_string(verifier.rulesVersion));
    }
    if (TableText(replay.levelTableId) != *board.levelTable) {
        return Text(422, "the replay was made on another level table than this board's");
    }
    if (replay.frameStep != brimtol::Replay::kPlayStep) {
        return Text(422, "the replay was not played at the standard frame step");
    }
    // A 409 rather than a 422: the replay may be a good one for a level that the entry has already
    // left or has not reached yet.
    if (replay.level != level) {
        return Text(409, "the entry is at level " + std::to_string(level) +
                             "; this replay plays level " + std::to_string(replay.level));
    }
    return std::nullopt;
}

// The answer for a verdict that raises nothing; nothing when the replay completed `level`.
std::optional<HttpResponse> VerdictProblem(const VerifierPool::Verdict& verdict,
                                           std::int32_t level) {
    using Kind = VerifierPool::Verdict::Kind;
    switch (verdict.kind) {
        case Kind::Busy:
            return WithRetryAfter(
                Text(503, verdict.message + "; the replay was not played, try again later"),
                kBusyRetryAfterSeconds);
        case Kind::TimedOut:
            return Text(422, "the replay could not be played within its time");
        case Kind::Lost:
            return Text(422, "the replay could not be played (" + verdict.message + ")");
        case Kind::Refused:
            return Text(422, "the replay cannot be played: " + verdict.message);
        case Kind::Played:
            break;
    }
    // Played means just that the verifier reached an outcome. A "failed" or "running" result, or
    // the completion of another level, raises nothing.
    if (verdict.result != "completed" || verdict.level != level) {
        return Text(422, "the replay does not complete level " + std::to_string(level));
    }
    return std::nullopt;
}

// The playing time of `frames` at the standard step, in whole milliseconds rounded up, so that
// many replays never add up to less than they played.
std::int64_t PlayedMilliseconds(std::int64_t frames) {
    constexpr std::int64_t kFramesPerSecond = 60;
    // Adding 59 before the division rounds up: 1 frame gives 1059 / 60 = 17 ms, and 60 frames give
    // 60059 / 60 = 1000 ms exactly.
    return (frames * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

HttpResponse TooSoon(std::int64_t waitMs) {
    // Rounded up, so that a client waiting that many seconds does not come back too early: 1500 ms
    // gives 2 s, and 1 ms gives 1 s. Callers pass a positive wait, so the header never says 0 from
    // WaitToPlay's result.
    const std::int64_t seconds = (waitMs + 999) / 1000;
    return WithRetryAfter(Text(429,
                               "the key's levels cannot have been played in the time since it "
                               "was issued; try again in " +
                                   std::to_string(seconds) + " s"),
                          seconds);
}

// The milliseconds until `entry`'s key has had the wall time for `playedMs` more of play, if it
// has not had it yet.
std::optional<std::int64_t> WaitToPlay(const PlayerEntry& entry, std::int64_t playedMs) {
    // The key's play, old and new, laid end to end from its issue, must lie in the past. With
    // 20000 ms already played and 15000 ms more, a key issued 30000 ms ago has to wait 5000 ms;
    // one issued 35000 ms ago waits no longer.
    const std::int64_t wait = entry.issuedMs + entry.playedMs + playedMs - UnixMilliseconds();
    return wait > 0 ? std::optional(wait) : std::nullopt;
}

}  // namespace

VerifiedBoards::VerifiedBoards(BoardStore& store, VerifierPool& verifiers)
    : store_(store), verifiers_(verifiers) {}

HttpResponse VerifiedBoards::PlayerKey(const StoredBoard& board, std::string_view code,
                                       const HttpRequest& request) {
    if (!request.body.empty()) {
        return Text(400, "body: a new player key is asked for with an empty body");
    }
    // The store is given the hash, so this answer is the one place where the key itself goes out.
    // It is sent after the store has accepted the hash; otherwise the client would hold a key that
    // no entry knows.
    const std::string key = PlayerKeys::NewKey();
    if (store_.AddPlayer(board.id, code, PlayerKeys::Hash(key), UnixMilliseconds()) !=
        KeyOutcome::Done) {
        return NotFound();
    }
    return Json({{"key", key}});
}

HttpResponse VerifiedBoards::PlayerName(const StoredBoard& board, std::string_view code,
                                        const HttpRequest& request) {
    auto body = ReadBody(request, {"key", "name"}, R"({"key":K,"name":N})");
    if (HttpResponse* refused = std::get_if<HttpResponse>(&body)) {
        return std::move(*refused);
    }
    const Fields& fields = std::get<Fields>(body);
    auto hash = KeyHash(fields);
    if (HttpResponse* refused = std::get_if<HttpResponse>(&hash)) {
        return std::move(*refused);
    }
    const auto name = fields.find("name");
    if (name == fields.end()) {
        return Text(400, R"(body: not {"key":K,"name":N})");
    }
    const std::variant<NameForms::Forms, std::string> forms = NameForms::Of(name->second);
    if (const std::string* problem = std::get_if<std::string>(&forms)) {
        return Text(422, *problem);
    }
    // The store looks up the key and judges the name in one call, so its outcome is the decision;
    // nothing is looked up here first that could change before the name is attached.
    const KeyResult named = store_.AttachName(board.id, code, std::get<std::string>(hash),
                                              std::get<NameForms::Forms>(forms).stored);
    switch (named.outcome) {
        case KeyOutcome::Done:
            // The name and level come from the entry the store returned, not from the request, so
            // the client learns the name as it was stored.
            return Json({{"name", named.entry.name}, {"level", named.entry.level}});
        case KeyOutcome::UnknownKey:
            return Text(403, "unknown player key");
        case KeyOutcome::NameTaken:
            return Text(409, "name: taken by another entry");
        case KeyOutcome::NameLookalike:
            return Text(409, "name: looks like another entry's name");
        case KeyOutcome::OtherName:
            return Text(409, "the key's entry has another name");
        case KeyOutcome::BoardFull:
            return Text(422, "the board is full: it holds " +
                                 std::to_string(BoardStore::kMaxEntries) +
                                 " names, and takes no new one");
        default:
            return NotFound();
    }
}

HttpResponse VerifiedBoards::Replay(const StoredBoard& board, std::string_view code,
                                    const HttpRequest& request) {
    auto body = ReadBody(request, {"key", "replay"}, R"({"key":K,"replay":TEXT})");
    if (HttpResponse* refused = std::get_if<HttpResponse>(&body)) {
        return std::move(*refused);
    }
    const Fields& fields = std::get<Fields>(body);
    auto hash = KeyHash(fields);
    if (HttpResponse* refused = std::get_if<HttpResponse>(&hash)) {
        return std::move(*refused);
    }
    const std::string& keyHash = std::get<std::string>(hash);
    const auto text = fields.find("replay");
    if (text == fields.end()) {
        return Text(400, R"(body: not {"key":K,"replay":TEXT})");
    }
    // Looked up before the replay is decoded, so an unknown key costs neither decoding nor
    // playing. The entry is a snapshot: its level and played time can change while this replay
    // waits or plays, which is why RaiseLevel's outcome is examined again below.
    const KeyResult found = store_.FindPlayer(board.id, code, keyHash);
    if (found.outcome != KeyOutcome::Done) {
        return found.outcome == KeyOutcome::UnknownKey ? Text(403, "unknown player key")
                                                       : NotFound();
    }
    std::string error;
    const std::optional<brimtol::Replay> replay = brimtol::ReplayCodec::Decode(text->second, error);
    if (!replay) {
        return Text(400, "replay: " + error);
    }
    const std::optional<VerifierPool::Identity> verifier = verifiers_.CurrentIdentity();
    // The order matters: without an identity there is no table to compare. Both cases are a 503,
    // because the fault is not in the replay and the client may send it again.
    if (!verifier || !PlaysTable(board, verifier->levelTable)) {
        return WithRetryAfter(Text(503, "no verifier can play this board's replays now"),
                              kBusyRetryAfterSeconds);
    }
    const std::int32_t level = found.entry.level;
    if (std::optional<HttpResponse> problem = ReplayProblem(*replay, *verifier, board, level)) {
        return std::move(*problem);
    }
    // A replay's own frame count is what it would add if it completes on its last frame, as a
    // recorded one does: one that cannot fit yet costs no verifier time, however often it comes.
    if (const std::optional<std::int64_t> wait =
            WaitToPlay(found.entry, PlayedMilliseconds(replay->frames))) {
        return TooSoon(*wait);
    }
    // The decoded replay is encoded anew, so the verifier plays what was checked above and not the
    // text the client sent.
    const VerifierPool::Verdict verdict = verifiers_.Verify(brimtol::ReplayCodec::Encode(*replay));
    if (std::optional<HttpResponse> problem = VerdictProblem(verdict, level)) {
        return std::move(*problem);
    }
    // The store gets the level the checks were made against and a fresh time. The time played is
    // counted from the verifier's frames, not from the replay's own claim, and the text kept for
    // download is encoded from the same decoded replay that was played.
    const KeyResult raised =
        store_.RaiseLevel({board.id, keyHash, level, PlayedMilliseconds(verdict.frames),
                           UnixMilliseconds(), brimtol::ReplayCodec::EncodeText(*replay)},
                          code);
    switch (raised.outcome) {
        case KeyOutcome::Done:
            return Json({{"level", raised.entry.level}});
        case KeyOutcome::UnknownKey:
            return Text(403, "unknown player key");
        case KeyOutcome::LevelMoved:
            // Another upload for this key can raise the entry while this one plays. The message
            // gives the level the store found, so the client sees where the entry stands now.
            return Text(409, "the entry is at level " + std::to_string(raised.entry.level) +
                                 "; this replay plays level " + std::to_string(level));
        case KeyOutcome::TooSoon:
            return TooSoon(raised.waitMs);
        default:
            return NotFound();
    }
}

HttpResponse VerifiedBoards::ReplayDownload(const StoredBoard& board, std::string_view code,
                                            std::string_view nameSegment) {
    const std::optional<std::string> name = NameRules::DecodeSegment(nameSegment);
    if (!name) {
        return Text(400, "name: bad percent-encoding");
    }
    // The lookup takes the decoded name, while the store checks the code; nothing found is the
    // same 404 for either, so the answer does not tell which one was wrong.
    std::optional<std::string> replay = store_.ReplayOf(board.id, code, *name);
    if (!replay) {
        return NotFound();
    }
    return {200, {{"Cache-Control", "no-store"}, {"Content-Type", kTextType}}, std::move(*replay)};
}

void VerifiedBoards::CheckTables(const std::vector<StoredBoard>& boards) {
    const std::optional<VerifierPool::Identity> verifier = verifiers_.CurrentIdentity();
    if (!verifier) {
        return;
    }
    for (const StoredBoard& board : boards) {
        // PlaysTable dereferences the board's level table, so boards that are not verified are
        // passed over. Its result is dropped here: the call is made for the warning.
        if (board.Verified()) {
            PlaysTable(board, verifier->levelTable);
        }
    }
}

bool VerifiedBoards::PlaysTable(const StoredBoard& board, std::string_view verifierTable) {
    if (*board.levelTable == verifierTable) {
        return true;
    }
    std::lock_guard lock(warnedMutex_);
    // insert reports whether the id was new, so testing and marking are one step under the lock,
    // and a board is reported once for the life of this object, whether CheckTables or an upload
    // finds it first.
    if (warned_.insert(board.id).second) {
        std::fprintf(stderr,
                     "leaderboard: board %lld was made on level table %s, but the verifier plays "
                     "table %s; its replay uploads answer 503\n",
                     static_cast<long long>(board.id), board.levelTable->c_str(),
                     std::string(verifierTable).c_str());
    }
    return false;
}

}  // namespace server
