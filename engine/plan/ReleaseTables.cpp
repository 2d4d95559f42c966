// What earlier releases of Tarnhold II left in the game folder. Data of the release: add a row when a
// release leaves something behind that 1.8.4 replaces or no longer uses. User data (saved games,
// scenarios, the preferences of the game itself) never belongs here.

#include "engine/plan/ReleaseTables.h"

#include <algorithm>

namespace tarnhold {

constexpr std::array<std::string_view, 119> OLD_RELEASE_FILES{
    // Plug-ins: patches for the online services, name services, interface themes and templates.
    "plugins/Patch 1.2",
    "plugins/Patch 1.3",
    "plugins/Patch 1.4.1",
    "plugins/SkaldNet Patch",
    "plugins/SkaldNet Patch 1.6",
    "plugins/Runeforge Online Patch",
    "plugins/Runeforge Online Patch 1.7",
    "plugins/Hall of Skalds Patch",
    "plugins/SkaldNet Name Service",
    "plugins/Runeforge Name Service",
    "plugins/LAN Name Service",
    "plugins/Rendezvous Name Service",
    "plugins/Iron Theme",
    "plugins/Longhouse Theme",
    "plugins/Runestone Theme",
    "plugins/Classic Theme",
    "plugins/Dialog Template",
    "plugins/Game Setup Template",
    "plugins/Scenario Template",

    // Preferences: entries of the online services, web links, an old read-me.
    "preferences/SkaldNet Servers",
    "preferences/Runeforge Online Servers",
    "preferences/Tarnhold II Website.url",
    "preferences/Tarnhold II Support.webloc",
    "preferences/Read Me 1.5.txt",

    // Applications of earlier releases and public betas, then PowerPC and older ones without ".app".
    "Tarnhold II 1.0.app",
    "Tarnhold II 1.1.app",
    "Tarnhold II 1.2.app",
    "Tarnhold II 1.3.app",
    "Tarnhold II 1.4.app",
    "Tarnhold II 1.4.1.app",
    "Tarnhold II 1.5.app",
    "Tarnhold II 1.5.1.app",
    "Tarnhold II 1.6.app",
    "Tarnhold II 1.6.2.app",
    "Tarnhold II 1.7.app",
    "Tarnhold II 1.7.1.app",
    "Tarnhold II 1.7.2.app",
    "Tarnhold II 1.8.app",
    "Tarnhold II 1.8.1.app",
    "Tarnhold II 1.8.2.app",
    "Tarnhold II 1.8.3.app",
    "Tarnhold II 1.5 Beta 1.app",
    "Tarnhold II 1.5 Beta 2.app",
    "Tarnhold II 1.6 Beta.app",
    "Tarnhold II 1.7 Beta 1.app",
    "Tarnhold II 1.7 Beta 2.app",
    "Tarnhold II 1.7 Beta 3.app",
    "Tarnhold II 1.8 Public Beta.app",
    "Tarnhold II 1.8.4 Beta 1.app",
    "Tarnhold II 1.8.4 Beta 2.app",
    "Tarnhold II Dedicated Server.app",
    "Tarnhold II Dedicated Server 1.7.app",
    "Tarnhold II Launcher.app",
    "Tarnhold II Updater.app",
    "Skaldrune Setup.app",
    "Tarnhold II Intel Beta.app",
    "Tarnhold II Universal.app",
    "Tarnhold II (Classic)",
    "Tarnhold II PPC",
    "Tarnhold II G3",
    "Tarnhold II G4",
    "Tarnhold II 1.0 (Carbon)",
    "Tarnhold II Server (PPC)",

    // Read-me and instruction documents.
    "Read Me 1.0.txt",
    "Read Me 1.1.txt",
    "Read Me 1.2.txt",
    "Read Me 1.3.txt",
    "Read Me 1.4.txt",
    "Read Me 1.5.txt",
    "Read Me 1.6.txt",
    "Read Me 1.7.txt",
    "Read Me 1.8.txt",
    "Release Notes 1.4.1.txt",
    "Release Notes 1.5.1.txt",
    "Release Notes 1.6.2.txt",
    "Release Notes 1.7.1.txt",
    "Release Notes 1.7.2.txt",
    "Release Notes 1.8.1.txt",
    "Release Notes 1.8.2.txt",
    "Release Notes 1.8.3.txt",
    "Beta Read Me.txt",
    "Public Beta Notes.txt",
    "Known Issues.txt",
    "Version History.txt",
    "Online Play.txt",
    "SkaldNet Instructions.txt",
    "Runeforge Online Instructions.txt",
    "Dedicated Server Instructions.txt",
    "Tarnhold II Manual.pdf",
    "Tarnhold II Manual 1.5.pdf",
    "Quick Start.pdf",
    "Quick Start 1.7.pdf",
    "Keyboard Reference.pdf",
    "Unit Reference.pdf",
    "Campaign Guide.pdf",
    "Multiplayer Guide.pdf",
    "Update Instructions.pdf",

    // Other files and folders: the server list, beta builds, the Linux port's executables, icons and
    // pictures, network libraries, the Windows library, the tools' read-me and the uninstaller.
    "Server List",
    "Beta 1.7",
    "Beta 1.8",
    "Public Beta 1.8.4",
    "tarnhold2",
    "tarnhold2-server",
    "tarnhold2.sh",
    "tarnhold2.png",
    "tarnhold2.xpm",
    "tarnhold2-48.png",
    "splash.bmp",
    "loading.bmp",
    "GameNetLib",
    "OpenPlay",
    "skaldrune.dll",
    "Tools Read Me.txt",
    "Uninstall Tarnhold II",
    "Crash Logs",
    "install.log",
    "Tarnhold II Icon.icns",
    "libSDL-1.2.so.0",
    "tarnhold2.desktop",
};

// The unit editor (Skaldsmith) and the map editor (Runecarver) of earlier releases.
constexpr std::array<std::string_view, 15> OLD_TOOL_FILES{
    "Skaldsmith.app",   "Skaldsmith",       "Skaldsmith 1.5",   "Skaldsmith 1.6",   "Skaldsmith 1.7",
    "Skaldsmith 1.7.1", "Skaldsmith 1.7.2", "Runecarver.app",   "Runecarver",       "Runecarver 1.5",
    "Runecarver 1.6",   "Runecarver 1.7",   "Runecarver 1.7.1", "Runecarver 1.7.2", "Editor Documentation",
};

// A row too few in an initialiser would silently be an empty name, which names the game folder itself.
static_assert(std::ranges::none_of(OLD_RELEASE_FILES, &std::string_view::empty));
static_assert(std::ranges::none_of(OLD_TOOL_FILES, &std::string_view::empty));

} // namespace tarnhold
