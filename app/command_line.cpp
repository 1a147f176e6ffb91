/*
 * Turns argv into a CommandLine and settles what is answered before a game starts.
 * ParseCommandLine walks the words once, reading and checking each value as it meets the option;
 * Conflict judges combinations after the walk, because options may come in any order. A refused
 * option travels as nullopt plus a reason in the caller's string, and AnswerBeforeRunning turns
 * that pair into output and an exit status. The usage text is kept by hand, so a new option needs
 * a branch in the parser and a place in that text.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/core/log.h"
#include "tools/tap_script.h"

namespace brimtol {

namespace {

// The whole text has to be the number: from_chars skips no leading blank and stops at the first
// character that does not fit, so "12x" leaves ptr short of end and fails. Empty text and values
// too large for T fail through ec. After a failure out may hold a partial reading (12 here), so
// use it only on true.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// stod throws for a text without a number and for one out of range; both become false here. It
// also reads "inf" and "nan", which isfinite turns away before they reach the caller's range
// check, where comparisons with nan are false.
bool ParseDouble(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

// "A-B,C-D" (frames, inclusive).
bool ParseRanges(std::string_view text, std::vector<std::pair<long, long>>& out) {
    // Takes one range per turn from the front. With "10-20,30-40" the first turn stores 10 to 20
    // and leaves "30-40"; with no further comma the rest becomes empty and the loop ends.
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view range = text.substr(0, comma);
        // The first dash splits the range, so "-5-10" has an empty start and is refused. A single
        // frame is written "7-7", since a range without a dash is refused too.
        const std::size_t dash = range.find('-');
        long from = 0;
        long to = 0;
        if (dash == std::string_view::npos || !ParseNumber(range.substr(0, dash), from) ||
            !ParseNumber(range.substr(dash + 1), to) || from < 1 || to < from) {
            return false;
        }
        out.emplace_back(from, to);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return !out.empty();
}

// Indexed by the value of CommandLine::Player, so the order must follow the enum; index 0 holds
// the place of None.
constexpr const char* kPlayerNames[] = {"", "bot", "careful", "eager"};

std::optional<CommandLine::Player> PlayerNamed(std::string_view name) {
    // Starts at 1 so that an empty name is not taken for None. "careful" matches at 2, the value
    // of Player::Careful.
    for (std::size_t i = 1; i < std::size(kPlayerNames); ++i) {
        if (name == kPlayerNames[i]) {
            return static_cast<CommandLine::Player>(i);
        }
    }
    return std::nullopt;
}

// The options a report takes; the games it runs get theirs from the report.
bool ReportTakes(std::string_view option) {
    return option == "--report" || option == "--seeds" || option == "--seed" || option == "--out" ||
           option == "--levels";
}

// What a replay decides itself: the scene, the level, the seeds, the step and every input.
bool ReplayDecides(std::string_view option) {
    return option == "--scene" || option == "--level" || option == "--seed" || option == "--dt" ||
           option == "--hold" || option == "--hold-mode" || option == "--motion" ||
           option == "--bot" || option == "--player" || option == "--tap" || option == "--record" ||
           option == "--data-dir";
}

// Combinations that cannot be meant; empty when there is none.
std::string Conflict(const CommandLine& options, const std::vector<std::string>& given) {
    // An option given with its default value looks unset in the parsed options, so the words
    // themselves are searched. The first one out of place, in the order typed, is named in the
    // message.
    for (const std::string& option : given) {
        if (!options.replayPath.empty() && ReplayDecides(option)) {
            return "--replay plays the attempt its file holds, as it was played; leave out " +
                   option;
        }
        if (options.report && !ReportTakes(option)) {
            return "--report levels takes only --seeds, --seed, --out and --levels; leave out " +
                   option;
        }
        if (!options.report && (option == "--seeds" || option == "--out")) {
            return option + " belongs to --report levels";
        }
    }
    if (options.holdMode == engine::HoldMode::Toggle &&
        options.player != CommandLine::Player::None) {
        return "--hold-mode toggle: the built-in players hold; leave out --bot and --player";
    }
    if (options.headless && (!options.screenshotPath.empty() || !options.screenshotsAt.empty())) {
        return "screenshots need a window; leave out --headless";
    }
    return "";
}

}  // namespace

// Both ends count: with 10-12, frames 10, 11 and 12 are held and 13 is not. Ranges may overlap or
// come in any order, and with none the answer is false.
bool CommandLine::HoldsAt(long frame) const {
    for (const auto& [from, to] : holdRanges) {
        if (frame >= from && frame <= to) {
            return true;
        }
    }
    return false;
}

const char* UsageText() {
    return "usage: brimtol [--headless] [--scene NAME] [--level N] [--seed N] [--dt SECONDS]\n"
           "               [--frames N] [--until-end] [--hold A-B,C-D] [--hold-mode hold|toggle]\n"
           "               [--motion full|reduced]\n"
           "               [--bot | --player bot|careful|eager] [--trace FILE]\n"
           "               [--data-dir DIR] [--levels FILE] [--stats] [--record FILE]\n"
           "               [--fullscreen] [--width N] [--height N] [--screenshot FILE]\n"
           "               [--tap X,Y@F]... [--screenshot-at F:FILE]...\n"
           "       brimtol --replay FILE [--headless] [--trace FILE] [--frames N] [--levels FILE]\n"
           "       brimtol --report levels [--seeds N] [--seed N] [--out DIR] [--levels FILE]\n"
           "       brimtol --help | --version\n";
}

const char* VersionText() {
    return "brimtol " BRIMTOL_VERSION "\n";
}

// A repeated option with one value overwrites the earlier one, while --hold, --tap and
// --screenshot-at collect. --bot and --player write the same field, so the later of them wins.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error) {
    CommandLine options;
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only option words land here, since value() steps over the words it takes; Conflict
        // relies on this.
        given.push_back(arg);
        // Advances i past the word it hands out, so call it once per option. That word is taken as
        // it is, even one with dashes: "--trace --stats" names a trace file "--stats".
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        const auto bad = [&](const std::string& v) {
            error = "bad value for " + arg + ": \"" + v + "\"";
            return std::nullopt;
        };
        // The walk goes on after --help, so a bad option later in the line is still an error.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--until-end") {
            options.untilEnd = true;
        } else if (arg == "--bot") {
            options.player = CommandLine::Player::Bot;
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--width" || arg == "--height") {
            const auto v = value();
            int pixels = 0;
            if (!v) {
                return std::nullopt;
            }
            if (!ParseNumber(*v, pixels) || pixels < 16 || pixels > 16384) {
                return bad(*v);
            }
            (arg == "--width" ? options.width : options.height) = pixels;
        } else if (arg == "--player" || arg == "--hold-mode" || arg == "--motion" ||
                   arg == "--report") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            if (arg == "--player") {
                const auto player = PlayerNamed(*v);
                if (!player) {
                    return bad(*v);
                }
                options.player = *player;
            } else if (arg == "--hold-mode") {
                options.holdMode = engine::HoldControl::ModeNamed(*v);
                if (!options.holdMode) {
                    return bad(*v);
                }
            } else if (arg == "--motion") {
                options.motion = MotionModeNamed(*v);
                if (!options.motion) {
                    return bad(*v);
                }
            } else if (*v == "levels") {
                options.report = true;
            } else {
                return bad(*v);
            }
        } else if (arg == "--seeds") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            // Runs of one level take consecutive seeds, a thousand apart from the next level's.
            if (!ParseNumber(*v, options.seeds) || options.seeds < 1 || options.seeds > 1000) {
                return bad(*v);
            }
        } else if (arg == "--scene" || arg == "--trace" || arg == "--data-dir" ||
                   arg == "--levels" || arg == "--screenshot" || arg == "--out" ||
                   arg == "--record" || arg == "--replay") {
            const auto v = value();
            if (!v || v->empty()) {
                // GameSession reads an empty trace, record, replay or levels path as not given, so
                // an empty value is refused here. When the word is missing, value() has already
                // written the reason.
                return v ? bad("") : std::nullopt;
            }
            if (arg == "--scene") {
                options.scene = *v;
            } else if (arg == "--trace") {
                options.tracePath = *v;
            } else if (arg == "--data-dir") {
                options.dataDir = *v;
            } else if (arg == "--screenshot") {
                options.screenshotPath = *v;
            } else if (arg == "--out") {
                options.outDir = *v;
            } else if (arg == "--record") {
                options.recordPath = *v;
            } else if (arg == "--replay") {
                options.replayPath = *v;
            } else {
                options.levelsPath = *v;
            }
        } else if (arg == "--level") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            // Levels count from 1; 0 stands for none given.
            if (!ParseNumber(*v, options.level) || options.level < 1) {
                return bad(*v);
            }
        } else if (arg == "--seed") {
            const auto v = value();
            // Unsigned, so "-1" is refused by the parse instead of wrapping to a huge seed.
            std::uint64_t seed = 0;
            if (!v) {
                return std::nullopt;
            }
            if (!ParseNumber(*v, seed)) {
                return bad(*v);
            }
            options.seed = seed;
        } else if (arg == "--dt") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            if (!ParseDouble(*v, options.dt) || options.dt <= 0.0 || options.dt > 1.0) {
                return bad(*v);
            }
        } else if (arg == "--frames") {
            const auto v = value();
            // 0 is accepted and differs from leaving the option out, which keeps options.frames
            // unset.
            long frames = 0;
            if (!v) {
                return std::nullopt;
            }
            if (!ParseNumber(*v, frames) || frames < 0) {
                return bad(*v);
            }
            options.frames = frames;
        } else if (arg == "--hold") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            if (!ParseRanges(*v, options.holdRanges)) {
                return bad(*v);
            }
        } else if (arg == "--tap") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            // Parsed here just to refuse a bad tap early. The text is kept and parsed again when
            // the session builds its script, which counts on this check.
            std::string tapError;
            if (!TapScript::Parse(*v, tapError)) {
                error = "bad value for --tap: " + tapError;
                return std::nullopt;
            }
            options.taps.push_back(*v);
        } else if (arg == "--screenshot-at") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            // Splits at the first colon, so a file name may contain more: "30:a:b.png" is frame 30
            // and "a:b.png". A missing frame or an empty name is refused.
            const std::size_t colon = v->find(':');
            long frame = 0;
            if (colon == std::string::npos || colon + 1 == v->size() ||
                !ParseNumber(std::string_view(*v).substr(0, colon), frame) || frame < 1) {
                return bad(*v);
            }
            options.screenshotsAt.emplace_back(frame, v->substr(colon + 1));
        } else {
            error = "unknown option \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // Leaves before Conflict, so --help is answered even beside options that do not go together.
    if (options.help || options.version) {
        return options;
    }
    error = Conflict(options, given);
    if (!error.empty()) {
        return std::nullopt;
    }
    return options;
}

// The usage after an error goes to stderr; help or version that was asked for goes to stdout,
// where it can be piped. When both were asked for, help wins.
std::optional<int> AnswerBeforeRunning(const std::optional<CommandLine>& options,
                                       const std::string& error) {
    if (!options) {
        engine::Log::Error(error);
        std::fputs(UsageText(), stderr);
        return 2;
    }
    if (options->help || options->version) {
        std::fputs(options->help ? UsageText() : VersionText(), stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace brimtol
