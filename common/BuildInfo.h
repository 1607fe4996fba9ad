// The constants the build fixes for the program, in one process-wide record.
#pragma once

#include <string>

namespace veltrane {

class BuildInfo {
public:
    BuildInfo();

    std::string buildNumber;
    std::string buildTime;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::string commitId;   // 40 lowercase hexadecimal digits
    std::string launcherManifestUrl;
    std::string reinstallUrl;
    std::string launcherMainClass;
    std::string gameFolderName;
    std::string secondGameId;
};

// Built before every other static object of the program, so anything may read it.
extern const BuildInfo buildInfo;

}  // namespace veltrane
