// Records every line the log system emits while it is alive, for tests that assert whole logs.
#pragma once

#include <string>
#include <vector>

#include "logging/LogSystem.h"

namespace veltrane::testing {

class RecordingSink {
public:
    RecordingSink() {
        logging::logSystem->setSink([this](std::string_view line) { lines_.emplace_back(line); });
    }
    ~RecordingSink() {
        logging::logSystem->setSink([](std::string_view) {});
    }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }

    // Each line as "Level: text", without the time stamp and source position.
    std::vector<std::string> levelsAndTexts() const {
        std::vector<std::string> out;
        for (const std::string& line : lines_) {
            const std::size_t nameEnd = line.find(": ");
            const std::size_t textStart = line.find(")] ");
            out.push_back(line.substr(1, nameEnd - 1) + ": " + line.substr(textStart + 3));
        }
        return out;
    }

private:
    std::vector<std::string> lines_;
};

}  // namespace veltrane::testing
