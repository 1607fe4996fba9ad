// The updater the launcher starts runs without a console of the launcher's: on POSIX, in a
// session of its own, with no controlling terminal. A shell stands in for the updater and
// writes its session's id into a FIFO, which the test reads once it comes.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "veltrane/common/Utf.h"
#include "veltrane/launcher/UpdaterStart.h"

namespace veltrane::launcher {
namespace {

using namespace veltrane::testing;

class UpdaterSession : public TempFolder {};

TEST_F(UpdaterSession, TheUpdaterRunsInASessionOfItsOwn) {
    const std::string fifo = std_path("session").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The updater's first two arguments are the launcher's path and the new version's: here
    // the shell's -c and its script. Field 6 of /proc/self/stat is the session's id.
    const std::string script = "read -r _ _ _ _ _ session _ < /proc/$$/stat; echo \"$$ $session\" > '" + fifo + "'";
    const ProcessStart started = startUpdater(u"/bin/sh", u"-c", to_utf16(script), {});
    ASSERT_TRUE(started.started) << started.error;
    std::ifstream reader(fifo);
    long pid = 0;
    long session = 0;
    ASSERT_TRUE(reader >> pid >> session);
    EXPECT_EQ(session, pid) << "the updater leads a session of its own";
    EXPECT_NE(session, static_cast<long>(::getsid(0)));
}

}  // namespace
}  // namespace veltrane::launcher
