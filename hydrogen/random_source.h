// Where this implementation's random bytes come from: the operating system, unless a test
// puts its own source in place.
#pragma once

#include <cstddef>

namespace hydrogen {

// Fills buffer with length random bytes; false when the source failed.
using RandomSource = bool (*)(void* buffer, std::size_t length);

// Makes every later draw use source; returns the source it replaces. For tests: one that
// fails shows what a failing operating system does, one that repeats fixed bytes reproduces
// deterministic results. Not synchronised with draws on other threads.
RandomSource setRandomSource(RandomSource source);

// Draws from the current source.
bool randomBytes(void* buffer, std::size_t length);

}  // namespace hydrogen
