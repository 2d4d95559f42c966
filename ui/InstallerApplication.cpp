#include "ui/InstallerApplication.h"

#include "engine/base/ProcessGlobals.h"
#include "platform/PrivilegedExec.h"

#include <iostream>

namespace tarnhold {

namespace {

// Written once on the event thread before anything reads it.
QMainWindow* theMainFrame = nullptr;

} // namespace

int InstallerApplication::launch() {
    std::cerr << "Tarnhold II Installer: no installer window in this build (executable " << executablePath()
              << ")" << std::endl;
    return 255;
}

QMainWindow* InstallerApplication::mainFrame() {
    return theMainFrame;
}

bool InstallerApplication::requestAdminRights() {
    return PrivilegedExec::authenticate();
}

} // namespace tarnhold
