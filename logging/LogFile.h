// The log file: where the log system's lines end up once it is opened.
#pragma once

#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

namespace logging {

// Creates the file's folder with its parents, opens the file (cut to length zero, or for
// appending) shared for reading and writing, and makes it the log system's sink: the lines
// kept so far first, then every later line, each followed by a newline and flushed.
// Reports nothing: a file that cannot be opened leaves the run without a log.
void openLogFile(veltrane::filesystem::base_filesystem& fileSystem,
                 const veltrane::filesystem::path& file, bool append);

}  // namespace logging
