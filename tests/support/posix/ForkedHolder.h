// A forked child that takes hold of something (a named object, a file, a lock) and keeps it
// until it is released or killed, reporting over a pipe once it holds it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace veltrane::testing {

class ForkedHolder {
public:
    // Forks a child that runs hold() and reports the byte it returns.
    explicit ForkedHolder(const std::function<char()>& hold) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const char report = hold();
            char ignored;
            if (::write(ready[1], &report, 1) == 1) {
                while (::read(release[0], &ignored, 1) > 0) {
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        readyFd_ = ready[0];
        releaseFd_ = release[1];
    }
    ~ForkedHolder() {
        release();
        ::close(readyFd_);
    }
    ForkedHolder(const ForkedHolder&) = delete;
    ForkedHolder& operator=(const ForkedHolder&) = delete;

    // The child's report once it holds what it was to hold.
    char report() const {
        char byte = 0;
        return ::read(readyFd_, &byte, 1) == 1 ? byte : '?';
    }
    // Lets the child go and waits until it has ended.
    void release() {
        if (releaseFd_ >= 0) ::close(releaseFd_);
        releaseFd_ = -1;
        reap();
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        reap();
    }

private:
    void reap() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int readyFd_ = -1;
    int releaseFd_ = -1;
};

}  // namespace veltrane::testing
