/*
 * Starts the program through the shell, waits for it to end and hands back its exit status with
 * both output streams. The fixture gives a test an empty folder before it runs and removes it
 * afterwards.
 */
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// Runs of the real brimtol program for the command-line tests, each test in a folder of its own.

namespace cli {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with `arguments` after the `environment` assignments (VAR=value ...).
inline RunResult RunBrimtol(const std::string& arguments, const std::string& environment = "") {
    // The pipe carries stdout alone, so stderr takes a detour through a file. Its name holds only
    // the process id, so runs within one process must follow one another.
    const fs::path errFile =
        fs::temp_directory_path() / ("brimtol-cli-stderr-" + std::to_string(::getpid()));
    // The shell splits this text: one string can carry several options, but a space or shell
    // character inside a value needs quoting by the caller.
    const std::string command = "env " + environment + " " + std::string(BRIMTOL_BINARY) + " " +
                                arguments + " 2>" + errFile.string();
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.out += buffer.data();
    }
    const int raw = pclose(pipe);
    // A run ended by a signal has no exit status and gives -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = ReadAll(errFile);
    fs::remove(errFile);
    return run;
}

inline std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("brimtol-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace cli
