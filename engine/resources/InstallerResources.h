#pragma once
// The catalogue of what the interface takes from the bundle's Resources folder: 20 numbered slots,
// loaded once by the interface process before its window exists, then only read. The helper never
// loads it (it needs only NATIVE_LIBRARY, from NativeLibrary.h).

#include "engine/extract/LzmaArchiveFile.h"
#include "engine/base/NativeLibrary.h"
#include "engine/resources/SoundResource.h"

#include <QFont>
#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace tarnhold {

// The value held by a loaded slot.
using ResourceEntry = std::variant<QImage, SoundResource, LzmaArchiveFile, std::string>;

class InstallerResources {
public:
    static constexpr int SLOT_COUNT = 20;
    static constexpr const char* NATIVE_LIBRARY = ::tarnhold::NATIVE_LIBRARY;

    static constexpr int BACKGROUND = 0;
    static constexpr int WELCOME = 1;
    static constexpr int SUCCESS_PICTURE = 2;
    static constexpr int SUCCESS_SOUND = 3;
    static constexpr int PPC_ARCHIVE = 4;
    static constexpr int REQUIRED_ARCHIVE = 5;
    static constexpr int TOOLS_ARCHIVE = 6;
    static constexpr int BLUE_DOT = 7;
    static constexpr int GRAY_DOT = 8;
    static constexpr int GRAY_DOT_DISABLED = 9;
    static constexpr int WARNING = 10;
    static constexpr int ICON = 11;
    static constexpr int NATIVE_LIBRARY_SLOT = 12;
    static constexpr int USER_NAME = 13;
    static constexpr int FOLDER_ICON = 18;
    static constexpr int UNREGISTER_TOOL = 19;

    static constexpr int PLAIN = 0;
    static constexpr int BOLD = 1;

    // Shows a fatal message and returns when the user has closed it. The interface installs one that
    // shows its message box; without one the message goes only to the error output.
    using FatalPresenter = std::function<void(const std::string& message)>;
    static void setFatalPresenter(FatalPresenter presenter);

    // Loads every slot in slot order; the first failure ends the process through fatal.
    static void loadAll();

    // The slot's decoded image; none when the slot holds no image (slots 14 to 17).
    static std::optional<QImage> image(int slot);
    // The typed values; an InvalidArgumentError when the slot holds no value of that kind.
    static const LzmaArchiveFile& archive(int slot);
    static const std::string& string(int slot);
    static const SoundResource& successSound();
    static bool hasToolsArchive();

    // A new font of the installer's one family; style PLAIN or BOLD, size in points.
    static QFont font(int style, int size);
    // The resource folder + "/" + name.
    static std::string resourceFile(const std::string& name);

    // Prints "Error: kind 'name' text!", presents it and exits with status 255.
    [[noreturn]] static void fatal(const std::string& kind, const std::string& name, const std::string& text);
};

} // namespace tarnhold
