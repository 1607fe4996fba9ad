// The vectors produced by the reference library, read once per test program.
#pragma once

#include "tests/hydrogen/Json.h"

namespace veltrane::test {

inline const Json& vectors() {
    static const Json parsed = Json::parseFile(VELTRANE_HYDROGEN_VECTORS);
    return parsed;
}

}  // namespace veltrane::test
