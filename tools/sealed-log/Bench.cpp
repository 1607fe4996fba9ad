// The sealing benchmark: records per second for small records, throughput for large ones.
#include "tools/sealed-log/Bench.h"

#include <chrono>
#include <string>

#include "logging/SealData.h"
#include "logging/SealSettings.h"

namespace veltrane::sealedlog {
namespace {

using Clock = std::chrono::steady_clock;

// Seals text until a second has passed; returns the records per second.
double recordsPerSecond(logging::DataSealer& sealer, const std::string& text) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(1);
    long records = 0;
    Clock::time_point now = start;
    while (now < end) {
        for (int i = 0; i < 16; ++i) sealer.seal(text);
        records += 16;
        now = Clock::now();
    }
    return static_cast<double>(records) / std::chrono::duration<double>(now - start).count();
}

}  // namespace

void runBench(std::FILE* out) {
    logging::DataSealer sealer(logging::recipientPublicKey, logging::sealContext);
    // The one key exchange, outside the measurement.
    sealer.seal("");

    const std::string small(100, 'x');
    std::fprintf(out, "seal 100-byte records: %.0f records/s\n", recordsPerSecond(sealer, small));
    const std::string large(64 * 1024, 'x');
    std::fprintf(out, "seal 64 KiB records: %.1f MB/s\n", recordsPerSecond(sealer, large) * large.size() / 1e6);
}

}  // namespace veltrane::sealedlog
