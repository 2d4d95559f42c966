#pragma once
// Finds the mounted game disc among the volumes in "/Volumes": a volume whose "tags" folder holds the
// game's five tag files.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarnhold {

class GameDiscLocator {
public:
    // Tried first, in this order, before the listing of "/Volumes".
    static constexpr std::array<std::string_view, 6> PREFERRED_VOLUME_NAMES{"Tarnhold II",
                                                                            "TARNHOLD2",
                                                                            "Tarnhold2",
                                                                            "TARNHOLD_II",
                                                                            "Tarnhold2 Skaldune - Linux",
                                                                            "Tarnhold2 Skaldrune - Linux"};

    // Scans "/Volumes".
    GameDiscLocator();
    // Keeps the candidate while it is still a game disc, without scanning; scans otherwise.
    explicit GameDiscLocator(const std::optional<std::string>& candidate);

    bool found() const { return volume_.has_value(); }
    const std::optional<std::string>& volume() const { return volume_; }

    static bool isGameDisc(const std::string& volume);
    // The preferred names first, then every entry of "/Volumes" in listing order; none when no
    // volume passes or "/Volumes" is missing or unreadable.
    static std::optional<std::string> scan();

private:
    std::optional<std::string> volume_;
};

} // namespace tarnhold
