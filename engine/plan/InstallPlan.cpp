#include "engine/plan/InstallPlan.h"

#include "engine/base/Paths.h"

namespace tarnhold {

bool InstallPlan::isGameTagsFolder(const std::string& folder) {
    if (!paths::exists(folder))
        return false;
    int n = countPresent(folder, TAG_NAMES);
    if (n == 0)
        n = countPresent(folder, SHORT_TAG_NAMES);
    return n == static_cast<int>(TAG_NAMES.size());
}

int InstallPlan::countPresent(const std::string& folder, NameList names) {
    int n = 0;
    for (std::string_view name : names) {
        if (paths::exists(folder + "/" + std::string(name)))
            ++n;
    }
    return n;
}

int InstallPlan::installStatus(const std::string& path, bool checkPatch) {
    if (!paths::isFolder(path))
        return 2;
    int n = countPresent(path + "/tags", TAG_NAMES);
    if (n == static_cast<int>(TAG_NAMES.size()))
        return 0;
    if (checkPatch && (n > 0 || paths::exists(path + "/plugins/Patch 1.2")))
        return 1;
    return 2;
}

bool InstallPlan::isFullInstall(const std::string& path) {
    return installStatus(path, false) == 0;
}

std::vector<std::string> InstallPlan::filesUnder(const std::string& base, NameList names) {
    std::vector<std::string> files;
    files.reserve(names.size());
    for (std::string_view name : names)
        files.push_back(base + "/" + std::string(name));
    return files;
}

std::optional<std::string> InstallPlan::architectureName() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "i386";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__arm__)
    return "arm";
#elif defined(__powerpc64__)
    return "ppc64";
#elif defined(__powerpc__)
    return "ppc";
#else
    return std::nullopt;
#endif
}

bool InstallPlan::isPowerPCArchitecture(const std::optional<std::string>& name) {
    return !name || paths::startsWith(*name, "ppc");
}

bool InstallPlan::isPowerPC() {
    return isPowerPCArchitecture(architectureName());
}

} // namespace tarnhold
