// A record whose text cannot be allocated drops its line, as a failed string stream would,
// and the program goes on logging. This program replaces the global allocation functions so
// that a chosen allocation fails.
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "logging/LogRecord.h"
#include "tests/support/RecordingSink.h"

namespace {

// Allocations made so far, and how many more succeed before one fails (-1: none fails).
long allocations = 0;
long allocationsBeforeFailure = -1;

void* allocate(std::size_t size) {
    ++allocations;
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace logging {
namespace {

using veltrane::testing::RecordingSink;

constexpr const char* kSource = "C:\\src\\NativeUpdater\\windows\\NativeUpdaterWin32.cpp";

// Fails the allocation that comes after the next `succeeding` ones, until it goes.
class FailingAllocation {
public:
    explicit FailingAllocation(long succeeding) { allocationsBeforeFailure = succeeding; }
    ~FailingAllocation() { allocationsBeforeFailure = -1; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};

long allocationsOfMakingARecord() {
    const long before = allocations;
    LogRecord record(LogLevel::Info, kSource, 1);
    const long made = allocations - before;
    record.stream().setstate(std::ios::badbit);
    return made;
}

TEST(LogRecordAllocation, APrefixThatCannotBeMadeDropsTheLine) {
    RecordingSink sink;
    const long needed = allocationsOfMakingARecord();
    ASSERT_GT(needed, 0);
    for (long failing = 0; failing < needed; ++failing) {
        {
            std::optional<LogRecord> record;
            {
                const FailingAllocation failure(failing);
                EXPECT_NO_THROW(record.emplace(LogLevel::Error, kSource, 2)) << failing;
            }
            if (record) record->stream() << "dropped";
        }
        EXPECT_TRUE(sink.lines().empty()) << "allocation " << failing << " failed, yet emitted " << sink.lines()[0];
    }
    LOG(Info) << "next";
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_EQ(sink.lines()[0].substr(sink.lines()[0].size() - 7), ")] next");
}

TEST(LogRecordAllocation, TextThatCannotBeStoredDropsTheLine) {
    RecordingSink sink;
    const std::string longer(1000, 'x');  // beyond any string's inline room
    {
        LogRecord record(LogLevel::Error, kSource, 3);
        record.stream() << "kept ";
        {
            const FailingAllocation failure(0);
            EXPECT_NO_THROW(record.stream() << longer);
        }
        EXPECT_TRUE(record.stream().bad());
        record.stream() << "after";
    }
    EXPECT_TRUE(sink.lines().empty());
    LOG(Info) << longer;
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_EQ(sink.lines()[0].substr(sink.lines()[0].size() - longer.size()), longer);
}

}  // namespace
}  // namespace logging
