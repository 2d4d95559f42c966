#include "launcher/InstallerEntry.h"

#include "compat/ProcPidPath.h"
#include "engine/base/Paths.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/helper/InstallHelper.h"
#include "ui/InstallerApplication.h"

#include <unistd.h>

namespace tarnhold {

bool InstallerEntry::isHelperMode(const std::vector<std::string>& args) {
    return args.size() >= 2 && args[1] == "-helper";
}

std::string InstallerEntry::queryExecutablePath() {
    // Lives as long as the process, as the path query's buffer does on the original platform.
    static char buffer[4096];
    int length = compat::proc_pidpath(::getpid(), buffer, sizeof buffer);
    if (length < 1 || length > 4095)
        return "";
    buffer[length] = '\0';
    return buffer;
}

const std::string& InstallerEntry::executablePath() {
    return tarnhold::executablePath();
}

int InstallerEntry::main(const std::vector<std::string>& args) {
    setExecutablePath(paths::absolute(args.empty() ? "" : args[0]));
    if (!setting(INSTALLER_RESOURCE_PATH))
        setSetting(INSTALLER_RESOURCE_PATH,
                   paths::parent(paths::parent(tarnhold::executablePath())) + "/Resources");
    if (isHelperMode(args)) {
        InstallHelper::helperMain();
        return 0;
    }
    return InstallerApplication::launch();
}

} // namespace tarnhold
