/*
 * Starts another copy of the running executable, gathers what it prints through one pipe and waits
 * for it to end. RunSelf closes its own write end after the spawn, reads to end of file and only
 * then reaps the child. Waiting first could hang, since a child that fills the pipe blocks until
 * someone reads.
 */
#include "tools/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace brimtol {

namespace {

// End of file comes once no process holds the write end; a failed read other than EINTR also ends
// the loop, keeping the text so far.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

int WaitFor(pid_t pid) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

ChildProcess::Result ChildProcess::RunSelf(const std::vector<std::string>& arguments) {
    Result result;
    int pipeEnds[2];
    // O_CLOEXEC keeps children spawned meanwhile by other threads from inheriting the write end
    // and holding off this pipe's end of file.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.output = "cannot make a pipe";
        return result;
    }
    std::vector<std::string> words{"brimtol"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers reach into `words`, which must stay unchanged until the spawn.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // The child's stdout and stderr both go into the pipe; the duplicates lose O_CLOEXEC.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    pid_t pid = 0;
    const int failed =
        ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        result.output = "cannot start /proc/self/exe";
        return result;
    }
    result.output = ReadAll(pipeEnds[0]);
    ::close(pipeEnds[0]);
    result.status = WaitFor(pid);
    return result;
}

}  // namespace brimtol
