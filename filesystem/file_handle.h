// An open standard-I/O stream of the filesystem interface.
#pragma once

#include <cstdio>

namespace veltrane::filesystem {

// A plain value: copying copies the pointer, and destroying it does not close the stream.
// Only base_filesystem::close_file closes it, and empties the handle.
struct file_handle {
    std::FILE* stream = nullptr;

    bool empty() const { return stream == nullptr; }
};

}  // namespace veltrane::filesystem
