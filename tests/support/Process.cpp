#include "mavotest/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

extern char** environ;

namespace mavotest {

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input) {
    return runProcess(argv, input, kDefaultProcessSeconds);
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input, int seconds) {
    ProcessResult result;
    if (argv.empty()) return result;

    int inPipe[2], outPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        close(inPipe[0]);
        close(inPipe[1]);
        return result;
    }

    // The input is fed without blocking, so that a program that stops reading cannot hold the
    // test past its time limit.
    fcntl(inPipe[1], F_SETFL, fcntl(inPipe[1], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    // A group of its own, so that a program past its time is stopped with whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(inPipe[0]);
    close(outPipe[1]);
    if (rc != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        return result;
    }

    // Feed the input and drain the output together so neither pipe can fill up and block.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    bool inOpen = true;
    if (input.empty()) {
        close(inPipe[1]);
        inOpen = false;
    }
    char buf[65536];
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd fds[2];
        int n = 0;
        fds[n++] = {outPipe[0], POLLIN, 0};
        if (inOpen) fds[n++] = {inPipe[1], POLLOUT, 0};
        const int ready = poll(fds, n, static_cast<int>(left < 1000 ? left : 1000));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        if (inOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(inPipe[1]);
                inOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t r = read(outPipe[0], buf, sizeof buf);
            if (r > 0) {
                result.out.append(buf, static_cast<size_t>(r));
            } else if (r == 0 || errno != EINTR) {
                break;
            }
        }
    }
    if (inOpen) close(inPipe[1]);
    close(outPipe[0]);

    int status = 0;
    // The output is closed but the program may still run: it gets what is left of its time.
    while (!result.timedOut) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (Clock::now() >= deadline) {
            result.timedOut = true;
            break;
        }
        usleep(10000);
    }
    if (result.timedOut) {
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.exitCode = -1;
        ADD_FAILURE() << argv[0] << " did not finish within " << seconds << " s and was stopped";
        return result;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool haveProgram(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::vector<std::vector<double>> pythonRows(const std::string& script, const std::vector<std::string>& args,
                                            const std::string& input) {
    std::vector<std::string> argv = {systemPython(), "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult res = runProcess(argv, input);
    EXPECT_EQ(0, res.exitCode) << script;
    std::vector<std::vector<double>> rows;
    std::istringstream lines(res.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream ls(line);
        std::vector<double> row;
        double v;
        while (ls >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace mavotest
