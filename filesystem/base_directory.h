// One directory listing in progress, made by base_filesystem::open_directory.
#pragma once

#include <string>

#include "filesystem/error_code.h"

namespace veltrane::filesystem {

class base_directory {
public:
    virtual ~base_directory() = default;

    // True with the next entry's bare name (UTF-8) in name and ec cleared. False otherwise,
    // with name emptied: at the end ec is cleared and at_end() is true; on a failure ec holds
    // it. An entry whose name cannot be given in UTF-8 makes its call false with invalid
    // argument (22, portable) while at_end() stays false: the next call goes on with the
    // entry after it.
    virtual bool next(error_code& ec, std::string& name) = 0;
    // True once the listing has ended or failed, also when the directory could not be opened.
    virtual bool at_end() const = 0;
};

}  // namespace veltrane::filesystem
