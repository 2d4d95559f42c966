#include "engine/base/ProcessGlobals.h"

#include <map>

namespace tarnhold {

namespace {
std::string& executablePathStore() {
    static std::string path;
    return path;
}
std::optional<struct rlimit>& dataLimitStore() {
    static std::optional<struct rlimit> limit;
    return limit;
}
std::map<std::string, std::string>& settingsStore() {
    static std::map<std::string, std::string> settings;
    return settings;
}
} // namespace

const std::string& executablePath() {
    return executablePathStore();
}

void setExecutablePath(const std::string& path) {
    executablePathStore() = path;
}

const std::optional<struct rlimit>& originalDataLimit() {
    return dataLimitStore();
}

void setOriginalDataLimit(const struct rlimit& limit) {
    dataLimitStore() = limit;
}

std::optional<std::string> setting(const std::string& key) {
    auto& s = settingsStore();
    auto it = s.find(key);
    if (it == s.end())
        return std::nullopt;
    return it->second;
}

void setSetting(const std::string& key, const std::string& value) {
    settingsStore()[key] = value;
}

} // namespace tarnhold
