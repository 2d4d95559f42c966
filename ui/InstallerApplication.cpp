#include "ui/InstallerApplication.h"

#include <iostream>

namespace tarnhold {

int InstallerApplication::launch() {
    std::cerr << "This build has no installer window yet; only the helper mode (-helper) works." << std::endl;
    return 255;
}

} // namespace tarnhold
