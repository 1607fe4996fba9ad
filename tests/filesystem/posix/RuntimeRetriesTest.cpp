// open_file and write try an interrupted or refused runtime call again, but not for ever. A
// FIFO makes both calls fail that way for as long as the test likes: opening it for writing
// blocks until a reader comes, and a timer's signal interrupts that wait; writing to a full
// one that does not block is refused with "try again". A write refused a given number of
// times comes from a stream of the test's own, since a full FIFO refuses every try of a call
// that does not pause between them.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/error_code.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/TempFolder.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

// How often a refused runtime call is tried again before its error stands.
constexpr int kRetriesOfTheRuntime = 100;

// How many interruptions make a call that never gets through: several seconds' worth.
constexpr int kTicksOfACallThatNeverGetsThrough = 5000;

// Interrupts the process every millisecond with a signal that restarts nothing. After
// ticksBeforeGivingWay signals it gives a call a way through: it opens the FIFO for reading
// (which lets a blocked open for writing finish) and drains it (which lets a write go on).
// Given several seconds' worth, a test of an unbounded retry fails instead of hanging.
class InterruptingTimer {
public:
    InterruptingTimer(const std::string& fifo, int ticksBeforeGivingWay) {
        fifo_ = fifo.c_str();
        ticksBeforeGivingWay_ = ticksBeforeGivingWay;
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
    static void tick(int) {
        if (++ticks_ < ticksBeforeGivingWay_) return;
        if (reader_ < 0) reader_ = ::open(fifo_, O_RDONLY | O_NONBLOCK);
        char sink[4096];
        while (reader_ >= 0 && ::read(reader_, sink, sizeof sink) > 0) {
        }
    }

    static inline const char* volatile fifo_ = nullptr;
    static inline volatile sig_atomic_t ticksBeforeGivingWay_ = 0;
    static inline volatile sig_atomic_t ticks_ = 0;
    static inline volatile int reader_ = -1;
    struct sigaction previous_ {};
};

// An unbuffered stream whose first writes are refused, each with the next of the given errno
// values, and whose later writes take everything.
class RefusingStream {
public:
    explicit RefusingStream(std::vector<int> refusals) : refusals_(std::move(refusals)) {
        stream_ = ::fopencookie(this, "w", {nullptr, &RefusingStream::write, nullptr, nullptr});
        if (stream_ != nullptr) std::setvbuf(stream_, nullptr, _IONBF, 0);
    }
    ~RefusingStream() {
        if (stream_ != nullptr) std::fclose(stream_);
    }
    RefusingStream(const RefusingStream&) = delete;
    RefusingStream& operator=(const RefusingStream&) = delete;

    std::FILE* stream() const { return stream_; }
    const std::string& written() const { return written_; }

private:
    static ssize_t write(void* cookie, const char* data, std::size_t size) {
        auto* self = static_cast<RefusingStream*>(cookie);
        if (self->refused_ < self->refusals_.size()) {
            errno = self->refusals_[self->refused_++];
            return 0;
        }
        self->written_.append(data, size);
        return static_cast<ssize_t>(size);
    }

    std::vector<int> refusals_;
    std::size_t refused_ = 0;
    std::string written_;
    std::FILE* stream_ = nullptr;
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
        const InterruptingTimer timer(fifo_, kTicksOfACallThatNeverGetsThrough);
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
        const InterruptingTimer timer(fifo_, kTicksOfACallThatNeverGetsThrough);
        wrote = fs.write(handle, bytes.data(), bytes.size(), ec);
    }
    EXPECT_FALSE(wrote) << "write kept retrying until the FIFO was drained";
    EXPECT_EQ(ec, make_portable_error(portable_error::try_again));
    error_code ignored;
    fs.close_file(handle, ignored);
    ::close(reader);
}

TEST_F(RuntimeRetries, OpenThatIsInterruptedAFewTimesGoesThrough) {
    file_handle handle;
    {
        // Well under the bound of retries.
        const InterruptingTimer timer(fifo_, 10);
        handle = fs.open_file(our_path("fifo"), "wb", ec);
    }
    EXPECT_FALSE(handle.empty()) << ec.message();
    fs.close_file(handle, ec);
}

TEST_F(RuntimeRetries, WriteThatIsRefusedAFewTimesGoesThrough) {
    struct Case {
        const char* what;
        std::vector<int> refusals;
    };
    const Case cases[] = {
        {"one try again", {EAGAIN}},
        {"one interruption", {EINTR}},
        {"a few of both", {EINTR, EAGAIN, EINTR, EINTR, EAGAIN, EAGAIN, EINTR, EAGAIN, EINTR, EAGAIN}},
        {"as many as are tried again", std::vector<int>(kRetriesOfTheRuntime, EINTR)},
    };
    for (const Case& c : cases) {
        const RefusingStream refusing(c.refusals);
        ASSERT_NE(refusing.stream(), nullptr);
        file_handle handle{refusing.stream()};
        EXPECT_TRUE(fs.write(handle, "bytes", 5, ec)) << c.what << ": " << ec.message();
        EXPECT_EQ(refusing.written(), "bytes") << c.what;
    }
}

TEST_F(RuntimeRetries, WriteRefusedOnceMoreThanItIsTriedAgainFails) {
    const RefusingStream refusing(std::vector<int>(kRetriesOfTheRuntime + 1, EINTR));
    ASSERT_NE(refusing.stream(), nullptr);
    file_handle handle{refusing.stream()};
    EXPECT_FALSE(fs.write(handle, "bytes", 5, ec));
    EXPECT_EQ(ec, make_portable_error(portable_error::interrupted));
    EXPECT_EQ(refusing.written(), "");
}

}  // namespace
}  // namespace veltrane::filesystem
