// The launcher's half of the instance guard: the named object "VeltraneLauncher" that the
// launcher holds for as long as it runs. The updater waits (up to about five seconds) until
// no process holds it before it replaces the launcher's file.
#pragma once

#include <cstdint>
#include <memory>

namespace veltrane::launcher {

// Holds "VeltraneLauncher" from construction until release() or destruction, whichever
// comes first. Create one at the very start of the launcher and keep it for the launcher's
// whole life (a local of main, say); call release() just before exiting for an update.
// On Windows the thread that creates it owns the mutex, and an updater waiting for the
// name goes on when that thread ends: create it on the thread that runs until the exit.
//
// Errors: construction never throws (beyond running out of memory) and never blocks. If
// the object cannot be created (for example, a process of another user made it with
// rights that shut this one out), held() is false and error() says why; the launcher may
// run all the same, but the updater will then not see it running.
//
// Thread safety: one object is not to be used from two threads at once. Objects on
// different threads need nothing.
class LauncherInstance {
public:
    LauncherInstance();
    // Releases the name if it is still held.
    ~LauncherInstance();

    LauncherInstance(const LauncherInstance&) = delete;
    LauncherInstance& operator=(const LauncherInstance&) = delete;

    // Gives the name up now. Later calls, and the destructor, do nothing more. Another
    // process that holds it too (see alreadyHeld) keeps it in existence.
    void release();

    // True from a successful construction until release().
    bool held() const;

    // True when the name already existed at construction: another launcher runs, or an
    // updater is still at work (it holds the name itself until it has finished). This
    // object holds it all the same.
    bool alreadyHeld() const;

    // The Windows error when the name could not be created, else 0.
    std::uint32_t error() const;

private:
    // The handle, kept out of this header so that it names no platform type.
    struct Name;
    std::unique_ptr<Name> name_;
    bool alreadyHeld_;
    std::uint32_t error_;
};

}  // namespace veltrane::launcher
