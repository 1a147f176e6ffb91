#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_game.h"

// Records what the OpenAL output plays through OpenAL Soft's wave backend. OpenAL Soft reads
// its configuration once, at its first call, so every device this program opens writes to one
// file in this process's own temporary folder (parallel test processes never share it); each
// open rewrites it, and closing the device completes it.

namespace brimtol::test {

class WaveCapture {
  public:
    static constexpr int kSampleRate = 44100;

    // Points OpenAL Soft at the wave backend and this process's file. Call before the first
    // device is opened; later calls change nothing.
    static const fs::path& Configure() { return Instance().file_; }

    // The last completed recording as mono samples in -1..1.
    static std::vector<float> Read() { return ReadFile(Configure()); }
    // A wave file's samples (channel 0) in -1..1.
    static std::vector<float> ReadFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
        return Parse(bytes);
    }

  private:
    WaveCapture() : file_(dir_.path() / "output.wav") {
        const fs::path config = dir_.path() / "alsoft.conf";
        std::ofstream(config) << "[general]\n"
                                 "channels = mono\n"
                                 "sample-type = int16\n"
                                 "frequency = "
                              << kSampleRate
                              << "\n"
                                 "period_size = 441\n"
                                 "periods = 2\n"
                                 "[wave]\n"
                                 "file = "
                              << file_.string() << "\n";
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", config.c_str(), 1);
    }
    static WaveCapture& Instance() {
        static WaveCapture capture;
        return capture;
    }

    static std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
        if (at + static_cast<std::size_t>(bytes) > b.size()) {
            throw std::runtime_error("wave file cut short at byte " + std::to_string(at));
        }
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            value = value << 8 | b[at + static_cast<std::size_t>(i)];
        }
        return value;
    }

    // Reads 16-bit integer or 32-bit float samples, plain or extensible, keeping channel 0.
    static std::vector<float> Parse(const std::vector<unsigned char>& b) {
        if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
            std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
            throw std::runtime_error("not a wave file");
        }
        std::uint32_t format = 0, channels = 0, bits = 0;
        for (std::size_t at = 12; at + 8 <= b.size();) {
            const std::string id(b.begin() + static_cast<long>(at),
                                 b.begin() + static_cast<long>(at) + 4);
            std::size_t size = Le(b, at + 4, 4);
            const std::size_t body = at + 8;
            if (id == "fmt ") {
                format = Le(b, body, 2);
                channels = Le(b, body + 2, 2);
                bits = Le(b, body + 14, 2);
                if (format == 0xFFFE) {
                    format = Le(b, body + 24, 2);
                }
            } else if (id == "data") {
                // A writer that was not closed leaves the size unset: take what is there.
                size = std::min(size == 0 ? b.size() - body : size, b.size() - body);
                return Samples(b, body, size, format, channels, bits);
            }
            at = body + size + (size & 1);
        }
        throw std::runtime_error("wave file without data");
    }

    static std::vector<float> Samples(const std::vector<unsigned char>& b, std::size_t body,
                                      std::size_t size, std::uint32_t format,
                                      std::uint32_t channels, std::uint32_t bits) {
        const bool int16 = format == 1 && bits == 16;
        const bool float32 = format == 3 && bits == 32;
        if (!(int16 || float32) || channels == 0) {
            throw std::runtime_error("unexpected wave format " + std::to_string(format) + "/" +
                                     std::to_string(bits));
        }
        const std::size_t frameBytes = channels * bits / 8;
        std::vector<float> samples;
        for (std::size_t at = body; at + frameBytes <= body + size; at += frameBytes) {
            const std::uint32_t raw = Le(b, at, static_cast<int>(bits / 8));
            float value;
            if (int16) {
                value = static_cast<float>(static_cast<std::int16_t>(raw)) / 32768.0f;
            } else {
                std::memcpy(&value, &raw, sizeof value);
            }
            samples.push_back(value);
        }
        return samples;
    }

    TempDir dir_{"brimtol-wave"};
    fs::path file_;
};

}  // namespace brimtol::test
