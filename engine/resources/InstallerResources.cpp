#include "engine/resources/InstallerResources.h"

#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/runner/ProcessLauncher.h"

#include <QImageReader>
#include <QString>

#include <array>
#include <cstdlib>
#include <iostream>

namespace tarnhold {

namespace {

enum class SlotKind { Empty, Picture, Sound, Archive, Library, UserName, ToolPath };

struct SlotSpec {
    const char* name;
    SlotKind kind;
};

constexpr std::array<SlotSpec, InstallerResources::SLOT_COUNT> kSlots = {{
    {"background.jpg", SlotKind::Picture},
    {"welcome.jpg", SlotKind::Picture},
    {"success.png", SlotKind::Picture},
    {"success.aif", SlotKind::Sound},
    {"ppcapp.zip.7z", SlotKind::Archive},
    {"required.zip.7z", SlotKind::Archive},
    {"tools.zip.7z", SlotKind::Archive},
    {"bluedot.png", SlotKind::Picture},
    {"graydot.png", SlotKind::Picture},
    {"graydotdisabled.png", SlotKind::Picture},
    {"warning.png", SlotKind::Picture},
    {"icon.png", SlotKind::Picture},
    {NATIVE_LIBRARY, SlotKind::Library},
    {"whoami", SlotKind::UserName},
    {nullptr, SlotKind::Empty},
    {nullptr, SlotKind::Empty},
    {nullptr, SlotKind::Empty},
    {nullptr, SlotKind::Empty},
    {"foldericon.png", SlotKind::Picture},
    {"regpurge", SlotKind::ToolPath},
}};

// Filled once by loadAll on the event thread, read-only afterwards.
std::array<std::optional<ResourceEntry>, InstallerResources::SLOT_COUNT> values;

InstallerResources::FatalPresenter& presenter() {
    static InstallerResources::FatalPresenter p;
    return p;
}

template <typename T> const T& valueOf(int slot, const char* what) {
    const T* value = nullptr;
    if (slot >= 0 && slot < InstallerResources::SLOT_COUNT && values[slot])
        value = std::get_if<T>(&*values[slot]);
    if (!value)
        throw InvalidArgumentError("resource slot " + std::to_string(slot) + " holds no " + what);
    return *value;
}

// The first line that the tool prints, without its line end ("\n", "\r" or "\r\n"); an empty
// first line is a name too, but no output at all is a failure.
std::string detectUserName() {
    PlainProcessLauncher launcher;
    auto process = launcher.startProcess({compat::tools::kWhoami});
    InputStream& in = process->inputStream();
    int b = in.read();
    if (b < 0)
        throw IoError(std::string(compat::tools::kWhoami) + " printed nothing");
    std::string line;
    while (b >= 0 && b != '\n' && b != '\r') {
        line += static_cast<char>(b);
        b = in.read();
    }
    return line;
}

QImage decodePicture(const std::string& file) {
    QImageReader reader(QString::fromStdString(file));
    reader.setDecideFormatFromContent(true);
    QImage image;
    if (!reader.read(&image))
        throw IoError(file + ": " + reader.errorString().toStdString());
    return image;
}

ResourceEntry loadFile(const SlotSpec& spec) {
    const std::string file = InstallerResources::resourceFile(spec.name);
    if (!paths::exists(file))
        InstallerResources::fatal("Resource", spec.name, "not found (" + file + ")");
    if (!paths::isReadable(file))
        InstallerResources::fatal("Resource", spec.name, "cannot be read");
    switch (spec.kind) {
    case SlotKind::Archive:
        return LzmaArchiveFile(file);
    case SlotKind::Sound:
        return SoundResource{file};
    default:
        try {
            return decodePicture(file);
        } catch (const std::exception& e) {
            printTrace(e);
            InstallerResources::fatal("Resource", spec.name, "could not be read");
        }
    }
}

ResourceEntry load(const SlotSpec& spec) {
    switch (spec.kind) {
    case SlotKind::UserName:
        try {
            return detectUserName();
        } catch (const std::exception& e) {
            printTrace(e);
            InstallerResources::fatal("Property", "username", "could not be detected");
        }
    case SlotKind::ToolPath:
        // Not checked: a missing tool only shows when an extraction runs it.
        return paths::absolute(InstallerResources::resourceFile(spec.name));
    case SlotKind::Library:
        loadLibrary(spec.name);
        return std::string(spec.name);
    default:
        return loadFile(spec);
    }
}

} // namespace

void InstallerResources::setFatalPresenter(FatalPresenter p) {
    presenter() = std::move(p);
}

void InstallerResources::loadAll() {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        if (kSlots[slot].kind != SlotKind::Empty)
            values[slot] = load(kSlots[slot]);
    }
}

std::optional<QImage> InstallerResources::image(int slot) {
    if (slot < 0 || slot >= SLOT_COUNT || !values[slot])
        return std::nullopt;
    if (const auto* image = std::get_if<QImage>(&*values[slot]))
        return *image;
    return std::nullopt;
}

const LzmaArchiveFile& InstallerResources::archive(int slot) {
    return valueOf<LzmaArchiveFile>(slot, "archive");
}

const std::string& InstallerResources::string(int slot) {
    return valueOf<std::string>(slot, "text");
}

const SoundResource& InstallerResources::successSound() {
    return valueOf<SoundResource>(SUCCESS_SOUND, "sound");
}

bool InstallerResources::hasToolsArchive() {
    return values[TOOLS_ARCHIVE].has_value();
}

QFont InstallerResources::font(int style, int size) {
    QFont font(QStringLiteral("Lucida Grande"));
    // The window's layout is in pixels and the original platform draws a point as one pixel; at
    // this platform's 96 dpi a 13-point text would outgrow the bounds laid out for it.
    font.setPixelSize(size);
    font.setBold(style == BOLD);
    return font;
}

std::string InstallerResources::resourceFile(const std::string& name) {
    auto folder = setting(INSTALLER_RESOURCE_PATH);
    if (!folder)
        throw InvalidArgumentError("INSTALLER_RESOURCE_PATH is not set");
    return *folder + "/" + name;
}

void InstallerResources::fatal(const std::string& kind, const std::string& name, const std::string& text) {
    const std::string message = "Error: " + kind + " '" + name + "' " + text + "!";
    std::cerr << message << std::endl;
    if (presenter()) {
        try {
            presenter()(message);
        } catch (...) {
            printCurrentException();
        }
    }
    std::exit(255);
}

} // namespace tarnhold
