// open_file and write try an interrupted or refused runtime call again, but not for ever. A
// FIFO makes both calls fail that way for as long as the test likes: opening it for writing
// blocks until a reader comes, and a timer's signal interrupts that wait; writing to a full
// one that does not block is refused with "try again".
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "filesystem/error_code.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/TempFolder.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

// Interrupts the process every millisecond with a signal that restarts nothing. Should a call
// keep retrying for several seconds, the signal gives it a way through, so that a test of an
// unbounded retry fails instead of hanging: it opens the FIFO for reading (which lets a
// blocked open for writing finish) and drains it (which lets a write go on).
class InterruptingTimer {
public:
    explicit InterruptingTimer(const std::string& fifo) {
        fifo_ = fifo.c_str();
        ticks_ = 0;
        reader_ = -1;
        struct sigaction action {};
        action.sa_handler = &InterruptingTimer::tick;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &previous_);
        const struct itimerval every_millisecond = {{0, 1000}, {0, 1000}};
        ::setitimer(ITIMER_REAL, &every_millisecond, nullptr);
    }
    ~InterruptingTimer() {
        const struct itimerval off {};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &previous_, nullptr);
        if (reader_ >= 0) ::close(reader_);
    }
    InterruptingTimer(const InterruptingTimer&) = delete;
    InterruptingTimer& operator=(const InterruptingTimer&) = delete;

private:
    static constexpr int kTicksBeforeGivingWay = 5000;

    static void tick(int) {
        if (++ticks_ < kTicksBeforeGivingWay) return;
        if (reader_ < 0) reader_ = ::open(fifo_, O_RDONLY | O_NONBLOCK);
        char sink[4096];
        while (reader_ >= 0 && ::read(reader_, sink, sizeof sink) > 0) {
        }
    }

    static inline const char* volatile fifo_ = nullptr;
    static inline volatile sig_atomic_t ticks_ = 0;
    static inline volatile int reader_ = -1;
    struct sigaction previous_ {};
};

class RuntimeRetries : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        fifo_ = std_path("fifo").string();
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    }

    windows_filesystem fs;
    std::string fifo_;
    error_code ec;
};

TEST_F(RuntimeRetries, OpenThatIsInterruptedEveryTimeFails) {
    file_handle handle;
    {
        const InterruptingTimer timer(fifo_);
        handle = fs.open_file(our_path("fifo"), "wb", ec);
    }
    EXPECT_TRUE(handle.empty()) << "open_file kept retrying until the FIFO got a reader";
    EXPECT_EQ(ec, make_portable_error(portable_error::interrupted));
    fs.close_file(handle, ec);
}

TEST_F(RuntimeRetries, WriteThatIsRefusedEveryTimeFails) {
    const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    file_handle handle = fs.open_file(our_path("fifo"), "wb", ec);
    ASSERT_FALSE(handle.empty()) << ec.message();
    // Unbuffered, so that every write reaches the full pipe rather than the stream's buffer.
    ASSERT_EQ(std::setvbuf(handle.stream, nullptr, _IONBF, 0), 0);
    ASSERT_EQ(::fcntl(::fileno(handle.stream), F_SETFL, O_WRONLY | O_NONBLOCK), 0);
    const std::string bytes(4096, 'x');
    while (::write(::fileno(handle.stream), bytes.data(), bytes.size()) > 0) {
    }

    bool wrote = false;
    {
        const InterruptingTimer timer(fifo_);
        wrote = fs.write(handle, bytes.data(), bytes.size(), ec);
    }
    EXPECT_FALSE(wrote) << "write kept retrying until the FIFO was drained";
    EXPECT_EQ(ec, make_portable_error(portable_error::try_again));
    error_code ignored;
    fs.close_file(handle, ignored);
    ::close(reader);
}

}  // namespace
}  // namespace veltrane::filesystem
