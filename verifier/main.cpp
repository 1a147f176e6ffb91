// brimtol-verifier: plays replays as the game does, for the leaderboard service.
//   brimtol-verifier --identity                  the rules version and level table it plays on
//   brimtol-verifier --serve [--max-frames N] [--max-cpu-ms MS]
//       replays from stdin, each a 4-byte big-endian length and that many bytes; one line of
//       JSON on stdout for each (ReplayVerifier::Verify), until stdin ends
//   brimtol-verifier [--max-frames N] [--max-cpu-ms MS] FILE   one replay from a file
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "replay/replay_codec.h"
#include "verifier/replay_verifier.h"

namespace {

constexpr const char* kUsage =
    "usage: brimtol-verifier --identity\n"
    "       brimtol-verifier --serve [--max-frames N] [--max-cpu-ms MS]\n"
    "       brimtol-verifier [--max-frames N] [--max-cpu-ms MS] FILE\n";

// Returns the exit status 2 for the caller to pass on. The message goes to stderr, which leaves
// stdout to the JSON answers.
int Refuse(const std::string& message) {
    std::fprintf(stderr, "brimtol-verifier: %s\n", message.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// A read from a pipe may return fewer bytes than asked for, so this goes on until all of `size`
// has come. False means the input ended or failed first; `into` may then be partly filled.
bool ReadAll(int fd, char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void Answer(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // On a pipe stdout is buffered in blocks. Without the flush a client waiting for its answer
    // and this process waiting for the next request would block each other.
    std::fflush(stdout);
}

// Requests until stdin ends; a length out of bounds or a request cut off ends the conversation.
int Serve(const brimtol::ReplayVerifier& verifier) {
    std::string bytes;
    for (;;) {
        unsigned char length[4];
        // The first byte is read alone to tell the two ways of ending apart: no byte here is a
        // normal end between requests, while an end after it means a request was cut off.
        const ssize_t first = ::read(STDIN_FILENO, length, 1);
        if (first == 0) {
            return 0;
        }
        if (first < 0 || !ReadAll(STDIN_FILENO, reinterpret_cast<char*>(length) + 1, 3)) {
            Answer(R"({"error":"request cut off"})");
            return 2;
        }
        // Each byte is widened before its shift, as a plain int could overflow at 24 bits. The
        // bytes 0, 0, 1, 2 give 258.
        const std::uint32_t size = (std::uint32_t{length[0]} << 24) |
                                   (std::uint32_t{length[1]} << 16) |
                                   (std::uint32_t{length[2]} << 8) | std::uint32_t{length[3]};
        // Checked before the buffer is sized, since four bytes can ask for almost 4 GiB. After a
        // bad length the start of the next request is unknown, so serving stops.
        if (size == 0 || size > brimtol::ReplayCodec::kMaxTextBytes) {
            Answer(R"({"error":"request length out of range"})");
            return 2;
        }
        bytes.resize(size);
        if (!ReadAll(STDIN_FILENO, bytes.data(), size)) {
            Answer(R"({"error":"request cut off"})");
            return 2;
        }
        // A refused replay is an ordinary answer: its bytes have been read in full, so the next
        // request can follow.
        Answer(verifier.Verify(bytes));
    }
}

int VerifyFile(const brimtol::ReplayVerifier& verifier, const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return Refuse("cannot read " + path);
    }
    // One byte more than the limit is read, so a file that is too long still reaches Verify as too
    // long instead of being cut to a length that fits. The read may stop short at the end of the
    // file; gcount tells how much came.
    std::string bytes(brimtol::ReplayCodec::kMaxTextBytes + 1, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    const std::string line = verifier.Verify(bytes);
    Answer(line);
    // The status says whether the replay was judged, not how the attempt went: a failed attempt
    // still exits with 0, a refusal with 2. The test relies on the error object being written
    // without spaces and with "error" as its first key.
    return line.rfind(R"({"error")", 0) == 0 ? 2 : 0;
}

// Reads a whole number from `low` to `high`, both included. The entire text must be used up, so
// "12x" gives nothing, as do an empty text and a number too large for T.
template <class T>
std::optional<T> Number(std::string_view text, T low, T high) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    brimtol::ReplayVerifier::Limits limits;
    bool serve = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Accepted only as the sole argument; beside others it falls through to the refusal at the
        // end of the chain.
        if (arg == "--identity" && argc == 2) {
            Answer(brimtol::ReplayVerifier::Identity());
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--serve") {
            serve = true;
        } else if ((arg == "--max-frames" || arg == "--max-cpu-ms") && i + 1 < argc) {
            // Stepping `i` here keeps the value from being taken for the file on the next round.
            // An option that comes last has no value and ends up refused as unknown.
            const std::string_view value = argv[++i];
            if (arg == "--max-frames") {
                const auto frames =
                    Number<std::int64_t>(value, 1, brimtol::ReplayCodec::kMaxFrames);
                if (!frames) {
                    return Refuse("bad value for --max-frames");
                }
                limits.maxFrames = *frames;
            } else {
                const auto ms = Number<std::int64_t>(value, 1, 600000);
                if (!ms) {
                    return Refuse("bad value for --max-cpu-ms");
                }
                // Whole milliseconds become seconds: 1500 gives 1.5.
                limits.maxCpuSeconds = static_cast<double>(*ms) / 1000.0;
            }
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            return Refuse("unknown option \"" + std::string(arg) + "\"");
        }
    }
    // The limits are copied in, so this has to come after the options are read.
    const brimtol::ReplayVerifier verifier(limits);
    if (serve && !file.empty()) {
        return Refuse("--serve reads stdin; leave out " + file);
    }
    if (!serve && file.empty()) {
        return Refuse("nothing to verify");
    }
    return serve ? Serve(verifier) : VerifyFile(verifier, file);
}
