#pragma once
// The logic entry of both processes: keeps the executable path, sets the resource folder and
// runs the interface or the helper.

#include <string>
#include <vector>

namespace tarnhold {

class InstallerEntry {
public:
    // Helper mode: at least two elements and element 1 exactly "-helper".
    static bool isHelperMode(const std::vector<std::string>& args);
    // Returns the process's exit status.
    static int main(const std::vector<std::string>& args);
    static const std::string& executablePath();
    // The absolute path of the running executable, or none (an empty text).
    static std::string queryExecutablePath();
};

} // namespace tarnhold
