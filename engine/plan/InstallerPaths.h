#pragma once
// Path questions of the interface process: the volume that holds a folder, and the installer's own
// application bundle.

#include <string>

namespace tarnhold {

class InstallerPaths {
public:
    // The name of the folder directly inside "/Volumes" that holds the folder (a mount point names
    // itself); for any other path the boot volume, the "/Volumes" entry linking to "/"; "Unknown"
    // when there is none or "/Volumes" cannot be listed (printed with its trace).
    static std::string volumeName(const std::string& folder);
    // The installer's bundle (three levels above the executable), or the bundle whose Resources
    // folder holds it.
    static std::string installerLocation();
    // The application bundle whose Resources folder holds the folder's parent, else the folder itself.
    static std::string outerBundle(const std::string& folder);
};

} // namespace tarnhold
