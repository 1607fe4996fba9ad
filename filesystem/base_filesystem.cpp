// The not_supported bodies, and the operations built only from other operations.
#include "filesystem/base_filesystem.h"

#include "filesystem/error_code.h"

namespace veltrane::filesystem {
namespace {

// Gives each basic operation a body that sets not_supported and returns a failure value, so that a
// derived class overrides only what it can do. copy_file, create_directories and remove_if_exists
// are written in terms of those operations and work once the ones they call are overridden. Errors
// travel through the ec argument, and the composed operations stop at the first one.
constexpr std::size_t kCopyChunk = 0x8000;

void set_not_supported(error_code& ec) {
    ec = make_portable_error(portable_error::not_supported);
}

bool is_nothing(file_type type) { return type == file_type::none || type == file_type::not_found; }

// Makes sure a directory exists at p, creating its missing parents first.
bool create_directory_chain(base_filesystem& fs, const path& p, error_code& ec) {
    const file_status status = fs.status(p, ec);
    // A missing path is the case this function is for, so that one error is let through; any other
    // ends the walk.
    if (ec && ec != std::errc::no_such_file_or_directory) return false;
    if (status.type == file_type::directory) {
        clear(ec);
        return true;
    }
    // Something other than a directory, such as a plain file, already has this name, and nothing
    // can be created beneath it.
    if (!is_nothing(status.type)) {
        ec = make_portable_error(portable_error::not_a_directory);
        return false;
    }
    // Ends the recursion: with no components left there is no parent to create.
    if (p.components().empty()) {
        ec = make_portable_error(portable_error::no_such_file_or_directory);
        return false;
    }
    // With only /a present, /a/b/c recurses up to /a, then creates b and, on the way back, c.
    if (!create_directory_chain(fs, p.parent_path(), ec)) return false;
    return fs.create_directory(p, ec);
}

}  // namespace

bool base_filesystem::exists(const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

file_status base_filesystem::status(const path&, error_code& ec) {
    set_not_supported(ec);
    // The type is status_error and not not_found, so that is_nothing does not take an unanswered
    // question for an absent file.
    return {file_type::status_error, kUnknownPermissions};
}

file_status base_filesystem::symlink_status(const path&, error_code& ec) {
    set_not_supported(ec);
    return {file_type::status_error, kUnknownPermissions};
}

std::size_t base_filesystem::file_size(const path&, error_code& ec) {
    set_not_supported(ec);
    return kUnknownFileSize;
}

path base_filesystem::read_symlink(const path&, error_code& ec) {
    set_not_supported(ec);
    return path();
}

bool base_filesystem::reserved_unary_operation(const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

std::unique_ptr<base_directory> base_filesystem::open_directory(const path&, error_code& ec) {
    set_not_supported(ec);
    // There is no listing object to ask in this case, so callers must look at ec or the pointer
    // first.
    return nullptr;
}

path base_filesystem::temp_directory_path(error_code& ec) {
    set_not_supported(ec);
    return path();
}

path base_filesystem::current_path(error_code& ec) {
    set_not_supported(ec);
    return path();
}

bool base_filesystem::set_current_path(const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

path base_filesystem::absolute(const path&, error_code& ec) {
    set_not_supported(ec);
    return path();
}

bool base_filesystem::create_directory(const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

bool base_filesystem::remove_directory(const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

bool base_filesystem::rename(const path&, const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

bool base_filesystem::reserved_pair_operation_1(const path&, const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

// Copies into a neighbour named to + ".tmp" and renames it at the end, so a copy that breaks off
// never leaves a partial file under the final name. What happens to a file already at that name is
// up to rename.
bool base_filesystem::copy_file(const path& from, const path& to, std::uint32_t,
                                error_code& ec) {
    file_handle source = open_file(from, "rb", ec);
    if (ec) return false;

    // Takes the errors of the cleanup calls, so that ec still tells the caller what went wrong
    // first.
    error_code scratch;
    const path temporary = path::from_generic_string(to.generic_string() + ".tmp");
    file_handle target = open_file(temporary, "wb", ec);
    if (ec) {
        close_file(source, scratch);
        return false;
    }

    std::string buffer;
    // An empty buffer marks the end of the source. If reads fill their chunks, 70000 bytes arrive
    // as 32768, 32768 and 4464, then an empty one.
    while (read(source, buffer, kCopyChunk, ec) && !buffer.empty()) {
        write(target, buffer.data(), buffer.size(), ec);
        if (ec) break;
    }
    close_file(source, scratch);
    // Closing can be the moment a write error shows, so after a good copy its error counts. After
    // a failure it goes to scratch and leaves the first error in place.
    close_file(target, ec ? scratch : ec);

    if (!ec && rename(temporary, to, ec)) return true;
    // Reached after a failed read, write, close or rename, so the temporary file is not left
    // behind.
    remove_if_exists(temporary, scratch);
    return false;
}

bool base_filesystem::reserved_pair_operation_2(const path&, const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

file_time_type base_filesystem::last_write_time(const path&, error_code& ec) {
    set_not_supported(ec);
    return file_time_type();
}

file_handle base_filesystem::open_file(const path&, const char*, error_code& ec) {
    set_not_supported(ec);
    return file_handle();
}

bool base_filesystem::close_file(file_handle&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

bool base_filesystem::read(file_handle&, std::string&, std::size_t, error_code& ec) {
    set_not_supported(ec);
    return false;
}

bool base_filesystem::write(file_handle&, const void*, std::size_t, error_code& ec) {
    set_not_supported(ec);
    return false;
}

bool base_filesystem::remove_file(const path&, error_code& ec) {
    set_not_supported(ec);
    return false;
}

bool base_filesystem::create_directories(const path& p, error_code& ec) {
    if (p.is_rooted()) return create_directory_chain(*this, p.normalized(), ec);
    // A relative path is joined to the current directory first; otherwise the walk up through its
    // parents could run out of components before it meets an existing directory.
    const path current = current_path(ec);
    if (ec) return false;
    return create_directory_chain(*this, (current / p).normalized(), ec);
}

bool base_filesystem::remove_if_exists(const path& p, error_code& ec) {
    // Looks at the link itself and not at its target, so a link that points nowhere still counts
    // as present and is removed.
    const file_status status = symlink_status(p, ec);
    if (ec) return false;
    if (is_nothing(status.type)) {
        clear(ec);
        return true;
    }
    return remove_file(p, ec);
}

}  // namespace veltrane::filesystem
