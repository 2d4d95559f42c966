#include "engine/plan/GameDiscLocator.h"

#include "compat/SystemTools.h"
#include "engine/base/Paths.h"
#include "engine/plan/InstallPlan.h"

namespace tarnhold {

GameDiscLocator::GameDiscLocator() : volume_(scan()) {}

GameDiscLocator::GameDiscLocator(const std::optional<std::string>& candidate)
    : volume_(candidate && isGameDisc(*candidate) ? candidate : scan()) {}

bool GameDiscLocator::isGameDisc(const std::string& volume) {
    return InstallPlan::isGameTagsFolder(volume + "/tags");
}

std::optional<std::string> GameDiscLocator::scan() {
    const std::string volumes = compat::tools::kVolumes;
    if (!paths::exists(volumes))
        return std::nullopt;
    // Each name goes to the file system as it stands, so the volume's own rules decide how names
    // compare; the listing then meets the preferred names a second time, harmlessly.
    for (std::string_view name : PREFERRED_VOLUME_NAMES) {
        std::string volume = volumes + "/" + std::string(name);
        if (isGameDisc(volume))
            return volume;
    }
    auto entries = paths::entries(volumes);
    if (!entries)
        return std::nullopt;
    for (const auto& entry : *entries) {
        std::string volume = volumes + "/" + entry;
        if (isGameDisc(volume))
            return volume;
    }
    return std::nullopt;
}

} // namespace tarnhold
