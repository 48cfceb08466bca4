// ChildProcess.h - running test code or a program in a child process with
// its standard streams on pipes.
//
// RunInChild forks and runs a callable in the child (its answer becomes the
// exit status); RunProgram forks and executes a program in a given folder
// with extra environment variables. Both feed `input` to the child's
// standard input and answer what it wrote to its standard output and error
// streams, with its exit status (128 + the signal when a signal ended it).
// Used for what must not touch the test process: the environment a library
// reads when it opens, the standard streams, the exit status. A broken pipe
// (a child that stops reading) is ignored. Single thread.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ChildResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

namespace child_process {

struct Pipes {
    int in[2];
    int out[2];
    int err[2];
};

inline bool Open(Pipes &p)
{
    signal(SIGPIPE, SIG_IGN);
    return pipe(p.in) == 0 && pipe(p.out) == 0 && pipe(p.err) == 0;
}

// In the child: the pipes become the standard streams.
inline void BecomeStreams(Pipes &p)
{
    dup2(p.in[0], 0);
    dup2(p.out[1], 1);
    dup2(p.err[1], 2);
    for (int fd : {p.in[0], p.in[1], p.out[0], p.out[1], p.err[0], p.err[1]})
        close(fd);
}

// In the parent: writes the input, reads both outputs until they close, and
// waits for the child.
inline ChildResult Collect(pid_t pid, Pipes &p, const std::string &input)
{
    close(p.in[0]);
    close(p.out[1]);
    close(p.err[1]);
    ChildResult result;
    int in = p.in[1];
    size_t written = 0;
    fcntl(in, F_SETFL, O_NONBLOCK);
    if (input.empty()) {
        close(in);
        in = -1;
    }
    int outs[2] = {p.out[0], p.err[0]};
    std::string *texts[2] = {&result.out, &result.err};
    while (outs[0] >= 0 || outs[1] >= 0) {
        pollfd fds[3] = {{outs[0], POLLIN, 0}, {outs[1], POLLIN, 0}, {in, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; i++) {
            if (outs[i] < 0 || fds[i].revents == 0)
                continue;
            char buff[4096];
            ssize_t n = read(outs[i], buff, sizeof(buff));
            if (n > 0) {
                texts[i]->append(buff, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(outs[i]);
                outs[i] = -1;
            }
        }
        if (in >= 0 && fds[2].revents != 0) {
            ssize_t n = write(in, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(in);
                in = -1;
            }
        }
    }
    if (in >= 0)
        close(in);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace child_process

// Runs body() in a child process; its answer is the child's exit status.
template <class F>
ChildResult RunInChild(F &&body, const std::string &input = "")
{
    child_process::Pipes p;
    if (!child_process::Open(p))
        return {};
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        child_process::BecomeStreams(p);
        int status = body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    return child_process::Collect(pid, p, input);
}

// Runs the program argv[0] with its arguments in folder dir (the current one
// when empty), with the environment changed by env: each name set to its
// value, or removed for no value.
inline ChildResult RunProgram(const std::vector<std::string> &argv, const std::string &dir,
                              const std::string &input = "",
                              const std::vector<std::pair<std::string, std::optional<std::string>>> &env = {})
{
    return RunInChild(
        [&]() {
            if (!dir.empty() && chdir(dir.c_str()) != 0)
                return 126;
            for (const auto &[name, value] : env) {
                if (value)
                    setenv(name.c_str(), value->c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            return 127;
        },
        input);
}
