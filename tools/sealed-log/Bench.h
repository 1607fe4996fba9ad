// Throughput of sealing on this machine, for scripts/bench.
#pragma once

#include <cstdio>

namespace veltrane::sealedlog {

// Seals for about a second each 100-byte texts and 64 KiB texts with the build's key, and
// prints records per second and megabytes (10^6 bytes) per second to out.
void runBench(std::FILE* out);

}  // namespace veltrane::sealedlog
