// A fixture whose temporary folder is the runtime folder too, so that the named objects a
// test makes, the files of our POSIX layer's mutexes, are its own.
#pragma once

#include <filesystem>
#include <optional>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"

namespace veltrane::testing {

class RuntimeFolder : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        runtimeFolder_.emplace("XDG_RUNTIME_DIR", std_path().c_str());
    }
    void TearDown() override {
        runtimeFolder_.reset();
        TempFolder::TearDown();
    }

    std::filesystem::path objectFolder() const { return std_path(u"veltrane-objects"); }
    // The file of the named object name.
    std::filesystem::path objectFile(const char* name) const { return objectFolder() / name; }

private:
    std::optional<ScopedEnvironmentVariable> runtimeFolder_;
};

}  // namespace veltrane::testing
