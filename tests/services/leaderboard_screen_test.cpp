/*
 * Drives the leaderboard screen through its name field and buttons against a real service on
 * loopback, then checks the panels, rows, own line, stored name and the board itself. Replies are
 * taken in while frames step, so an expected result is waited for with Await(), while something
 * that must not happen is checked after Settle() has given it time to. Panel states and row texts
 * are turned into plain values that compare and print whole. Where the screen is opened twice in
 * one world, the test first waits for a sign of the second opening, since rows of the first may
 * still be on.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "leaderboard_world.h"

namespace brimtol::test {
namespace {

// The same key LeaderboardWorld::StoredName() reads; tests set it beforehand to open the screen as
// a player who already has a name.
constexpr const char* kNameKey = "BRIMTOL_SAVED_USER_NAME";
constexpr const char* kLevelKey = "BRIMTOL_SAVED_LEVEL";
// The two messages tell which check refused a name: this one comes from the pattern, the next from
// a clash with a name on the board.
constexpr const char* kPatternMessage = "Please Choose A Different Username !";
constexpr const char* kTakenMessage = "The Username Already Exists !";
// Half a second of frames: a row routine of up to ten rows, 0.05 s apart, ends within it.
constexpr int kRoutineFrames = 30;

// A TCP listener on a free loopback port that never accepts: the kernel completes the
// handshake for it, so a request to it is sent and never answered.
class SilentListener {
  public:
    // Uses EXPECT rather than ASSERT because a fatal assertion returns from its function, which
    // GoogleTest does not support in a constructor.
    SilentListener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        // Zeroed, so the port stays 0 and bind() lets the kernel choose a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        // Reads the address back, because only now is the chosen port known. It arrives in network
        // byte order, hence ntohs below.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { Close(); }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Resets the connections waiting to be accepted; later ones are refused.
    void Close() {
        // Makes a second call do nothing: a test may close early and the destructor closes again,
        // by which time the descriptor number could belong to something else.
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

  private:
    // -1 once closed.
    int fd_;
    int port_ = 0;
};

// Which of the three panels are on, as one value, so that a single comparison also catches a panel
// that should be off. The initialisers in the tests follow the field order: no-internet, name,
// board.
struct Panels {
    bool noInternet;
    bool setUsername;
    bool board;

    bool operator==(const Panels&) const = default;
};

// Reads each panel's own switch, so the answer does not depend on whether the screen above it is
// active.
Panels Shown(const LeaderboardViewController& screen) {
    return {screen.noInternetConectionView->activeSelf(), screen.setUsernameView->activeSelf(),
            screen.leaderboardView->activeSelf()};
}

// GoogleTest finds this by argument-dependent lookup and prints the panels by name when a
// comparison fails; it has to stay in the namespace of Panels.
void PrintTo(const Panels& panels, std::ostream* out) {
    *out << "no-internet " << (panels.noInternet ? "on" : "off") << ", name "
         << (panels.setUsername ? "on" : "off") << ", board " << (panels.board ? "on" : "off");
}

// Looks at the switch and not at the text, which may still hold an earlier message while hidden.
bool MessageShown(const LeaderboardViewController& screen) {
    return screen.errorTxt->gameObject().activeSelf();
}

// The row texts expected for a board. Ranks come from the position alone and nothing is sorted, so
// the caller lists the best player first: {"Bob", 12} in front gives "1. Bob" and "Level: 12".
Rows Ranked(const std::vector<std::pair<std::string, int>>& board) {
    Rows rows;
    for (std::size_t i = 0; i < board.size(); ++i) {
        rows.emplace_back(std::to_string(i + 1) + ". " + board[i].first,
                          "Level: " + std::to_string(board[i].second));
    }
    return rows;
}

// Twenty-five players, P01 best (level 99) down to P25 (level 75).
std::vector<std::pair<std::string, int>> TwentyFivePlayers() {
    std::vector<std::pair<std::string, int>> players;
    for (int i = 1; i <= 25; ++i) {
        // "P25" and its terminator need four bytes, so eight leave room to spare.
        char name[8];
        std::snprintf(name, sizeof name, "P%02d", i);
        players.emplace_back(name, 100 - i);
    }
    return players;
}

TEST(LeaderboardScreenTest, AChosenNameIsStoredUploadedAndRankedOnTheBoard) {
    LeaderboardWorld world;
    // Seeded out of order, so the ranking checked below cannot come from the order of upload.
    world.Seed({{"Dee", 3}, {"Bob", 12}, {"Fay", 1}, {"Cid", 9}, {"Eve", 2}});
    // Level 7 puts the new name third, between Cid with 9 and Dee with 3.
    world.store().SetInt(kLevelKey, 7);
    LeaderboardViewController& screen = world.screen();

    world.Open();
    EXPECT_FALSE(MessageShown(screen));
    ASSERT_TRUE(world.Await([&] { return screen.setUsernameView->activeSelf(); }));
    EXPECT_EQ(Shown(screen), (Panels{false, true, false}));

    screen.usernameInputField->OnTextInput("Ann Lee");
    screen.ConfirmBtn();
    ASSERT_TRUE(world.Await([&] { return screen.leaderboardView->activeSelf(); }));
    EXPECT_EQ(Shown(screen), (Panels{false, false, true}));
    EXPECT_FALSE(MessageShown(screen));
    EXPECT_EQ(world.StoredName(), "Ann Lee");
    // Waits until the service lists the entry, so that the second opening below is sure to
    // download a board with the new name on it.
    ASSERT_TRUE(world.Await([&] { return world.BoardHolds("Ann Lee|7"); }));

    // The upload and the download run side by side, so the first board may or may not hold
    // the new name yet.
    const Rows without = Ranked({{"Bob", 12}, {"Cid", 9}, {"Dee", 3}, {"Eve", 2}, {"Fay", 1}});
    const Rows with =
        Ranked({{"Bob", 12}, {"Cid", 9}, {"Ann Lee", 7}, {"Dee", 3}, {"Eve", 2}, {"Fay", 1}});
    // Five rows are enough to go on, as a sixth may or may not follow; the frames stepped next let
    // it come in before the texts are read.
    ASSERT_TRUE(world.Await([&] { return world.ShownRows().size() >= without.size(); }));
    world.Step(kRoutineFrames);
    const Rows first = world.ShownTexts();
    EXPECT_TRUE(first == without || first == with) << first.size() << " rows";

    screen.CloseBtn();
    EXPECT_FALSE(screen.gameObject().activeSelf());
    // A marker: once the own line is empty, the second opening must have cleared it. Without that
    // wait, six rows left from the first opening could pass for the new board.
    screen.localUsernameTxt->SetText("stale");
    world.Open();
    ASSERT_TRUE(world.Await([&] { return world.OwnLine().first.empty(); }));
    ASSERT_TRUE(world.Await([&] { return world.ShownRows().size() == with.size(); }));
    world.Step(kRoutineFrames);
    EXPECT_EQ(world.ShownTexts(), with);
    EXPECT_EQ(world.OwnLine(), (Line{"3. Ann Lee", "Level: 7"}));
    EXPECT_EQ(screen.ListLeaderboardItemControl().size(), with.size());

    // The colours of ranks one to five; later rows keep the colour the prefab gives them.
    const engine::Color ranks[] = {{1.0f, 0.0f, 0.0f, 1.0f},
                                   {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f},
                                   {0.0f, 0.0f, 1.0f, 1.0f},
                                   {0.0f, 1.0f, 0.0f, 1.0f},
                                   {1.0f, 0.0f, 1.0f, 1.0f}};
    // A fresh copy of the prefab supplies the plain colour, since pooled rows may already have
    // been tinted. The colour is copied out before the object is destroyed.
    engine::GameObject* untouched = engine::Instantiate(screen.leaderboardItemControlPrefab);
    const engine::Color plain =
        untouched->GetComponent<LeaderboardItemController>()->usernameTxt->color();
    engine::GameObject::Destroy(untouched);
    const auto rows = world.ShownRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("rank " + std::to_string(i + 1));
        // With six rows, only the last (i = 5) is expected plain.
        const engine::Color expected = i < 5 ? ranks[i] : plain;
        EXPECT_EQ(rows[i]->usernameTxt->color(), expected);
        EXPECT_EQ(rows[i]->levelTxt->color(), expected);
    }
}

TEST(LeaderboardScreenTest, ATakenNameIsRefusedButNotOneDifferingInCase) {
    LeaderboardWorld world;
    world.Seed({{"Ann Lee", 4}});
    LeaderboardViewController& screen = world.screen();
    world.Open();
    ASSERT_TRUE(world.Await([&] { return screen.setUsernameView->activeSelf(); }));

    screen.usernameInputField->SetText("Ann Lee");
    screen.ConfirmBtn();
    ASSERT_TRUE(world.Await([&] { return MessageShown(screen); }));
    EXPECT_EQ(screen.errorTxt->text(), kTakenMessage);
    EXPECT_EQ(Shown(screen), (Panels{false, true, false}));
    // A refused name must leave no trace in the store, or the next opening could take it for the
    // player's.
    EXPECT_FALSE(world.store().HasKey(kNameKey));

    screen.usernameInputField->SetText("ann lee");
    screen.ConfirmBtn();
    ASSERT_TRUE(world.Await([&] { return screen.leaderboardView->activeSelf(); }));
    EXPECT_FALSE(MessageShown(screen));
    EXPECT_EQ(world.StoredName(), "ann lee");
    ASSERT_TRUE(world.Await([&] { return !world.ShownRows().empty(); }));
    world.Step(kRoutineFrames);
    // Only the first row is compared, because the new "ann lee" may or may not have reached the
    // downloaded board. It has no saved level and goes up with 0, so "Ann Lee" with 4 leads either
    // way.
    EXPECT_EQ(world.ShownTexts().front(), Ranked({{"Ann Lee", 4}}).front());
    // The board's "Ann Lee" is somebody else: the own line names "ann lee" or nobody.
    const std::string own = world.OwnLine().first;
    EXPECT_TRUE(own.empty() || own.ends_with(". ann lee")) << own;
}

// The downloaded board holds neither "Alice" nor "CarI", but "Аlice" (a Cyrillic А) and
// "Carl", which look like them: the service refuses the upload, and the name is not the player's.
TEST(LeaderboardScreenTest, ANameThatLooksLikeAnEntrysIsRefusedAsTakenAndNotKept) {
    LeaderboardWorld world;
    // The two escaped bytes are the UTF-8 form of the Cyrillic letter. The escape ends at the "l",
    // which is not a hexadecimal digit.
    world.Seed({{"\xd0\x90lice", 4}, {"Carl", 2}});
    LeaderboardViewController& screen = world.screen();
    world.Open();
    ASSERT_TRUE(world.Await([&] { return screen.setUsernameView->activeSelf(); }));

    for (const char* name : {"Alice", "CarI"}) {
        SCOPED_TRACE(name);
        // Hides the message of the round before, which would otherwise end the wait below at once.
        screen.errorTxt->gameObject().SetActive(false);
        screen.usernameInputField->SetText(name);
        screen.ConfirmBtn();
        ASSERT_TRUE(world.Await([&] { return MessageShown(screen); }));
        EXPECT_EQ(screen.errorTxt->text(), kTakenMessage);
        EXPECT_EQ(Shown(screen), (Panels{false, true, false}));
    }
    // Gives a late reply time to store the name wrongly before its absence is checked.
    world.Settle(100ms);
    EXPECT_FALSE(world.store().HasKey(kNameKey));
    EXPECT_FALSE(world.BoardHolds("Alice"));

    screen.usernameInputField->SetText("Alicia");
    screen.ConfirmBtn();
    ASSERT_TRUE(world.Await([&] { return screen.leaderboardView->activeSelf(); }));
    EXPECT_EQ(world.StoredName(), "Alicia");
    EXPECT_TRUE(world.BoardHolds("Alicia"));
}

TEST(LeaderboardScreenTest, NamesAreCheckedAgainstThePatternBeforeTheBoard) {
    // "A" fails but "A " passes, so a trailing space counts towards the two-character minimum.
    // "[x]^`\\" passes because the rule also takes the ASCII signs that lie between "Z" and "a".
    const struct {
        const char* name;
        bool acceptable;
    } patterns[] = {
        {"Al", true},        {"_a", true},           {"Ann Lee", true},  {"Ann.Lee", true},
        {"Al ", true},       {"A ", true},           {"[x]^`\\", true},  {"A", false},
        {"1Al", false},      {"Al2", false},         {"Ann-Lee", false}, {" Al", false},
        {"", false},         {"Ann\xC3\xA9", false}, {"Ann|Lee", false}, {"Ann\tLee", false},
        {"Ann\nLee", false}, {"Al\r", false},
    };
    for (const auto& p : patterns) {
        EXPECT_EQ(LeaderboardViewController::IsAcceptableName(p.name), p.acceptable)
            << "\"" << p.name << "\"";
    }

    LeaderboardWorld world;
    LeaderboardViewController& screen = world.screen();
    engine::InputField& field = *screen.usernameInputField;
    world.Open();
    ASSERT_TRUE(world.Await([&] { return screen.setUsernameView->activeSelf(); }));

    // Refusals answer at once, from the pattern alone. The field itself drops tabs and line
    // breaks, so only the other refusals can be typed into it.
    for (const char* name : {"A", "1Al", "Al2", "Ann-Lee", "Ann|Lee", "Ann\xC3\xA9"}) {
        SCOPED_TRACE(name);
        field.SetText(name);
        // Makes sure the field kept the name as given; otherwise the refusal would concern some
        // other text.
        ASSERT_EQ(field.text(), name);
        // Both the switch and the text are reset, so the checks after the button can only pass on
        // this round's answer. No frame is stepped in between, which shows the refusal waits for
        // no reply.
        screen.errorTxt->gameObject().SetActive(false);
        screen.errorTxt->SetText("");
        screen.ConfirmBtn();
        EXPECT_TRUE(MessageShown(screen));
        EXPECT_EQ(screen.errorTxt->text(), kPatternMessage);
    }
    world.Settle(100ms);
    EXPECT_FALSE(world.store().HasKey(kNameKey));
    EXPECT_EQ(Shown(screen), (Panels{false, true, false}));

    // The pattern judges the text as typed, the trailing space is cut afterwards: "A " passes with
    // two characters and is kept as "A".
    const struct {
        const char* typed;
        const char* stored;
    } accepted[] = {{"Al ", "Al"}, {"A ", "A"}, {"_a", "_a"}, {"Ann.Lee", "Ann.Lee"}};
    for (const auto& a : accepted) {
        SCOPED_TRACE(a.typed);
        world.store().SetString(kNameKey, "");
        field.SetText(a.typed);
        screen.ConfirmBtn();
        EXPECT_EQ(field.text(), a.stored);
        ASSERT_TRUE(world.Await([&] { return world.StoredName() == a.stored; }));
        // The level is 0 because this world never saves one.
        ASSERT_TRUE(world.Await([&] { return world.BoardHolds(std::string(a.stored) + "|0"); }));
    }

    // The limit of 20 characters has to hold both for text set in one go and for text typed a
    // character at a time.
    field.SetText(std::string(25, 'x'));
    EXPECT_EQ(field.text(), std::string(20, 'x'));
    field.SetText("");
    for (int i = 0; i < 25; ++i) {
        field.OnTextInput("y");
    }
    EXPECT_EQ(field.text(), std::string(20, 'y'));
}

TEST(LeaderboardScreenTest, RowsComeOneEveryTwentiethOfASecondUpToMaxUser) {
    // Room for 20 rows against 25 players, so the cap is really reached.
    LeaderboardWorld world(20);
    const auto players = TwentyFivePlayers();
    world.Seed(players);
    world.store().SetString(kNameKey, "P03");
    LeaderboardViewController& screen = world.screen();

    world.Open();
    ASSERT_TRUE(world.Await([&] { return !world.ShownRows().empty(); }));
    EXPECT_EQ(world.ShownRows().size(), 1u);
    // Three frames of 1/60 s make the 0.05 s between rows.
    for (int frame = 1; frame <= 66; ++frame) {
        world.Step();
        // Integer division gives the step: frames 1 and 2 still show one row, frame 3 shows two,
        // and frame 57 the twentieth (1 + 57 / 3). The remaining frames up to 66 would make 23
        // without the cap.
        EXPECT_EQ(world.ShownRows().size(), std::min<std::size_t>(20, 1 + frame / 3))
            << "frame " << frame;
    }
    const Rows top20 = Ranked(std::vector(players.begin(), players.begin() + 20));
    EXPECT_EQ(world.ShownTexts(), top20);
    EXPECT_EQ(world.OwnLine(), (Line{"3. P03", "Level: 97"}));

    // Now ranked 25th, below the rows shown: the own line stays empty, and the rows are reused.
    world.store().SetString(kNameKey, "P25");
    screen.CloseBtn();
    world.Open();
    // The line still read "3. P03" from the first opening, so finding it empty shows that the
    // second has begun and that the rows counted next are its own.
    ASSERT_TRUE(world.Await([&] { return world.OwnLine().first.empty(); }));
    ASSERT_TRUE(world.Await([&] { return world.ShownRows().size() == 20; }));
    world.Step(kRoutineFrames);
    EXPECT_EQ(world.ShownTexts(), top20);
    EXPECT_EQ(world.OwnLine(), (Line{"", ""}));
    // Still 20 after two openings: the second added no row objects to the pool.
    EXPECT_EQ(screen.ListLeaderboardItemControl().size(), 20u);
}

TEST(LeaderboardScreenTest, AStoppedServiceShowsTheNoInternetPanelOverTheBoard) {
    LeaderboardWorld world;
    world.Seed({{"Ann", 3}});
    world.store().SetString(kNameKey, "Ann");
    LeaderboardViewController& screen = world.screen();
    world.Open();
    ASSERT_TRUE(world.Await([&] { return world.ShownRows().size() == 1; }));

    screen.CloseBtn();
    // The world's connection check asks this same service, so stopping it makes the probe fail as
    // well.
    world.service().Stop();
    world.Open();
    ASSERT_TRUE(world.Await([&] { return screen.noInternetConectionView->activeSelf(); }));
    // The other panels keep what they showed.
    EXPECT_EQ(Shown(screen), (Panels{true, false, true}));
}

TEST(LeaderboardScreenTest, AnUnansweredProbeKeepsFramesRunningUntilItFails) {
    LeaderboardWorld world;
    SilentListener silent;
    // Only the probe is redirected; the board addresses still lead to the running service.
    world.client().internetCheckUrl = silent.Url();
    LeaderboardViewController& screen = world.screen();

    world.Open();
    // The probe stays pending through all these frames, and until it is settled no panel may come
    // on.
    world.Settle(200ms);
    EXPECT_EQ(Shown(screen), (Panels{false, false, false}));

    // Resetting the connection fails the request now, without waiting for a timeout.
    silent.Close();
    ASSERT_TRUE(world.Await([&] { return screen.noInternetConectionView->activeSelf(); }));
    EXPECT_EQ(Shown(screen), (Panels{true, false, false}));
}

TEST(LeaderboardScreenTest, AFailedBoardDownloadLeavesTheBoardWithoutRows) {
    LeaderboardWorld world;
    world.Seed({{"Ann", 3}, {"Bob", 5}});
    world.store().SetString(kNameKey, "Ann");
    LeaderboardViewController& screen = world.screen();
    world.Open();
    ASSERT_TRUE(world.Await([&] { return world.ShownRows().size() == 2; }));

    // A read code that opens no board: the service answers 404, and the download says so in
    // one log line, which names neither the address nor the code.
    screen.CloseBtn();
    // Changed in the client only. The probe still succeeds, so the board panel shows and just the
    // download fails.
    world.client().leaderboardPublicCode = std::string(24, '0');
    screen.localUsernameTxt->SetText("stale");
    // Begins after the first opening, so the lines compared below belong to the second alone.
    const engine::LogCapture log;
    world.Open();
    ASSERT_TRUE(world.Await([&] { return world.OwnLine().first.empty(); }));
    EXPECT_TRUE(world.ShownRows().empty());
    world.Settle();
    EXPECT_TRUE(world.ShownRows().empty());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Error downloading: HTTP status 404"}));
    EXPECT_EQ(Shown(screen), (Panels{false, false, true}));
    // The two rows of the first opening stay in the pool, switched off.
    EXPECT_EQ(screen.ListLeaderboardItemControl().size(), 2u);
}

TEST(LeaderboardScreenTest, RepliesAfterClosingStartNoRows) {
    // Each case closes the screen at a different stage: closeWhen tells when that stage is
    // reached, rowsLeft how many rows are on then and must remain, neither more nor fewer.
    const struct {
        const char* moment;
        std::function<bool(LeaderboardWorld&)> closeWhen;
        std::size_t rowsLeft;
    } moments[] = {
        {"probe pending", [](LeaderboardWorld&) { return true; }, 0},
        {"board downloading",
         [](LeaderboardWorld& world) { return world.screen().leaderboardView->activeSelf(); }, 0},
        {"rows coming in", [](LeaderboardWorld& world) { return world.ShownRows().size() == 2; },
         2},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.moment);
        LeaderboardWorld world;
        world.Seed({{"Ann", 3}, {"Bob", 5}, {"Cid", 7}, {"Dee", 9}});
        world.store().SetString(kNameKey, "Ann");
        LeaderboardViewController& screen = world.screen();
        world.Open();
        // Tried once before any frame, because Await() steps first and could let the pending probe
        // finish. In the last case it stops at two of four rows, leaving two that must not follow.
        if (!m.closeWhen(world)) {
            ASSERT_TRUE(world.Await([&] { return m.closeWhen(world); }));
        }
        ASSERT_EQ(world.ShownRows().size(), m.rowsLeft);
        screen.CloseBtn();
        EXPECT_FALSE(screen.gameObject().activeSelf());
        // Long enough for outstanding replies to arrive and for any further row to show itself.
        world.Settle();
        EXPECT_EQ(world.ShownRows().size(), m.rowsLeft);
        // Shown again without OnShow: nothing was left running to fill it.
        screen.gameObject().SetActive(true);
        world.Settle(100ms);
        EXPECT_EQ(world.ShownRows().size(), m.rowsLeft);
        EXPECT_EQ(screen.ListLeaderboardItemControl().size(), m.rowsLeft);
    }
}

TEST(LeaderboardScreenTest, RepliesAfterTheScreenIsDestroyedAreDropped) {
    LeaderboardWorld world;
    world.Seed({{"Ann", 3}});
    world.store().SetString(kNameKey, "Ann");
    world.Open();
    // Destroyed before a single frame has passed since Open(), so the probe's reply has yet to be
    // taken in. From here on world.screen() must not be used.
    engine::GameObject::Destroy(&world.screen().gameObject());
    world.Settle();
    // The registry's client is unharmed and still answers.
    std::size_t entries = 0;
    // The callback writes to a local by reference, so the wait below has to stay in the same
    // scope. The count leaves 0 only when a reply with the seeded entry arrives.
    world.client().GetPlayerLeaderboardData(
        [&](std::vector<PlayerLeaderboardData> data) { entries = data.size(); });
    EXPECT_TRUE(world.Await([&] { return entries == 1; }));
}

}  // namespace
}  // namespace brimtol::test
