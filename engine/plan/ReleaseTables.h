#pragma once
// The fixed name tables of release 1.8.4: the game's tag files and what earlier releases left in the
// game folder. Constant-initialised, so they may be used from any static initialiser.

#include <array>
#include <span>
#include <string_view>

namespace tarnhold {

using NameList = std::span<const std::string_view>;

// The five tag files of the game, by long name; a game disc may carry them by the short names,
// the i-th short name standing for the i-th long name.
inline constexpr std::array<std::string_view, 5> TAG_NAMES{"international small install",
                                                           "international large install", "small install",
                                                           "medium install", "large install"};
inline constexpr std::array<std::string_view, 5> SHORT_TAG_NAMES{
    "interna1.ion", "internat.ion", "smallins.tal", "mediumin.sta", "largeins.tal"};

// Paths relative to the game folder, in the order the clean-up removes them.
extern const std::array<std::string_view, 119> OLD_RELEASE_FILES;
extern const std::array<std::string_view, 15> OLD_TOOL_FILES;

} // namespace tarnhold
