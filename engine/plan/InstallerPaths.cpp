#include "engine/plan/InstallerPaths.h"

#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/base/ProcessGlobals.h"
#include "platform/Readlink.h"

#include <optional>
#include <vector>

namespace tarnhold {

namespace {

constexpr const char* kUnknownVolume = "Unknown";

// The components of an absolute path from the root outwards, without empty ones, so that doubled
// and trailing slashes name the same folder.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string bootVolumeName() {
    const std::string volumes = compat::tools::kVolumes;
    auto entries = paths::entries(volumes);
    if (!entries)
        throw IoError("Can't list " + volumes);
    for (const auto& entry : *entries) {
        if (Readlink::readlink(volumes + "/" + entry) == "/")
            return entry;
    }
    return kUnknownVolume;
}

// None for the root and for a path without a "/".
std::optional<std::string> parentOf(const std::string& path) {
    std::string p = paths::withoutTrailingSlash(path);
    if (p == "/" || p.find('/') == std::string::npos)
        return std::nullopt;
    return paths::parent(p);
}

} // namespace

std::string InstallerPaths::volumeName(const std::string& folder) {
    try {
        auto parts = components(paths::absolute(folder));
        // A mount point such as /Volumes/Data is the volume itself, so it takes its own name.
        if (parts.size() >= 2 && parts[0] == paths::lastComponent(compat::tools::kVolumes))
            return parts[1];
        return bootVolumeName();
    } catch (const std::exception& e) {
        printTrace(e);
        return kUnknownVolume;
    }
}

std::string InstallerPaths::installerLocation() {
    std::string bundle = paths::parent(paths::parent(paths::parent(executablePath())));
    return outerBundle(bundle);
}

std::string InstallerPaths::outerBundle(const std::string& folder) {
    auto parent = parentOf(folder);
    if (!parent)
        return folder;
    auto grandparent = parentOf(*parent);
    if (!grandparent || !paths::endsWith(*grandparent, ".app/Contents/Resources"))
        return folder;
    return paths::parent(paths::parent(*grandparent));
}

} // namespace tarnhold
