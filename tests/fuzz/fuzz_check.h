// A fuzzer's invariant: a broken one aborts, which libFuzzer reports as a finding with the
// input that broke it.
#pragma once

#include <cstdlib>

namespace veltrane::fuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace veltrane::fuzz
