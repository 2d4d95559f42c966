#include "ui/InstallerApplication.h"

#include "engine/base/ProcessGlobals.h"

#include <iostream>

namespace tarnhold {

int InstallerApplication::launch() {
    std::cerr << "Tarnhold II Installer: no installer window in this build (executable " << executablePath()
              << ")" << std::endl;
    return 255;
}

} // namespace tarnhold
