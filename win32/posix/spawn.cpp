// posix_spawn in glibc runs the child on a vfork-like clone and hands back the error of
// its exec, so a program that cannot run fails the call itself, not a child later.
#include "win32/posix/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace win32::posix {
namespace {

// A posix_spawn object, destroyed with its owner.
template <typename T, int (*Init)(T*), int (*Destroy)(T*)>
class Scoped {
public:
    Scoped() { Init(&value_); }
    ~Scoped() { Destroy(&value_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    T* get() { return &value_; }

private:
    T value_;
};

using SpawnFileActions =
    Scoped<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init, ::posix_spawn_file_actions_destroy>;
using SpawnAttributes = Scoped<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

}  // namespace

int startProgram(const std::string& program, const std::vector<std::string>& arguments, bool searchPath,
                 bool inheritDescriptors, pid_t& pid, Separation separation) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    SpawnFileActions actions;
    if (!inheritDescriptors) {
        const int error = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
        if (error != 0) return error;
    }

    // A new Windows process starts with no blocked signals and none ignored; here the
    // child would otherwise inherit both from this process.
    SpawnAttributes attributes;
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ::posix_spawnattr_setsigmask(attributes.get(), &none);
    ::posix_spawnattr_setsigdefault(attributes.get(), &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (separation == Separation::ProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        ::posix_spawnattr_setpgroup(attributes.get(), 0);
    } else if (separation == Separation::Session) {
        flags |= POSIX_SPAWN_SETSID;
    }
    ::posix_spawnattr_setflags(attributes.get(), flags);

    const auto spawn = searchPath ? ::posix_spawnp : ::posix_spawn;
    return spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
}

}  // namespace win32::posix
