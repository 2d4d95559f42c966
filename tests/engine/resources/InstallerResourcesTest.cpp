// The catalogue is process-wide and loadAll ends the process on failure, so every load runs in a
// fresh re-run of the test: the child loads a resource folder under the offscreen platform with an
// observable message presenter and prints what it found; the parent judges the output.
#include "engine/resources/InstallerResources.h"
#include "engine/base/ProcessGlobals.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tarnhold::InstallerResources;

const char* const kFileSlots[] = {"background.jpg", "welcome.jpg",         "success.png",  "success.aif",
                                  "ppcapp.zip.7z",  "required.zip.7z",     "tools.zip.7z", "bluedot.png",
                                  "graydot.png",    "graydotdisabled.png", "warning.png",  "icon.png",
                                  "foldericon.png"};
const char* const kArchives[] = {"ppcapp.zip.7z", "required.zip.7z", "tools.zip.7z"};

std::string imagesLoaded() {
    std::string out = "IMAGES:";
    for (int slot = 0; slot < InstallerResources::SLOT_COUNT; ++slot)
        if (InstallerResources::image(slot))
            out += " " + std::to_string(slot);
    return out;
}

// The child: the argument names a folder whose "Resources" is the resource folder; a "whoami" file
// there is bound over the system tool first (the child then runs in its own mount namespace).
void loadInChild() {
    const std::string folder = support::rerunArg();
    if (support::exists(folder + "/whoami") &&
        ::mount((folder + "/whoami").c_str(), "/usr/bin/whoami", nullptr, MS_BIND, nullptr) != 0) {
        std::perror("bind mount over whoami");
        std::exit(3);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "resources_test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    tarnhold::setSetting(tarnhold::INSTALLER_RESOURCE_PATH, folder + "/Resources");
    InstallerResources::setFatalPresenter([](const std::string& message) {
        std::cout << "BOX:" << message << "\n" << imagesLoaded() << std::endl;
    });

    InstallerResources::loadAll();

    std::cout << "LOADED\n" << imagesLoaded() << "\n";
    for (int slot = 0; slot < InstallerResources::SLOT_COUNT; ++slot)
        if (auto image = InstallerResources::image(slot))
            std::cout << "SIZE " << slot << " " << image->width() << "x" << image->height() << "\n";
    std::cout << "USER:[" << InstallerResources::string(13) << "]\n"
              << "LIBRARY:[" << InstallerResources::string(12) << "]\n"
              << "TOOL:[" << InstallerResources::string(19) << "]\n"
              << "SOUND:[" << InstallerResources::successSound().file << "]\n"
              << "TOOLS_ARCHIVE:" << InstallerResources::hasToolsArchive() << "\n";
    for (int slot : {4, 5, 6})
        std::cout << "ARCHIVE " << slot << " " << InstallerResources::archive(slot).file() << "\n";
    QFont bold = InstallerResources::font(InstallerResources::BOLD, 14);
    QFont plain = InstallerResources::font(InstallerResources::PLAIN, 10);
    std::cout << "FONT " << bold.family().toStdString() << " " << bold.bold() << " " << bold.pixelSize()
              << "\n"
              << "FONT " << plain.family().toStdString() << " " << plain.bold() << " " << plain.pixelSize()
              << std::endl;
}

bool has(const support::ProcessResult& r, const std::string& text) {
    return r.out.find(text) != std::string::npos;
}

// A copy of the built bundle's pictures and sound, with stand-in archives (loading never reads
// them) and no regpurge.
struct ResourceFolder {
    support::TempDir dir;
    std::string resources = dir / "Resources";
    ResourceFolder() {
        ::chmod(dir.path().c_str(), 0755);
        support::makeDirs(resources);
        for (const char* name : kFileSlots)
            if (!std::string(name).ends_with(".7z"))
                support::writeFile(resources + "/" + name,
                                   support::readFile(support::bundleResourcesDir() + "/" + name));
        for (const char* name : kArchives)
            support::writeFile(resources + "/" + name, "stand-in archive");
    }
    std::string operator/(const std::string& name) const { return resources + "/" + name; }
    support::ProcessResult load(const std::vector<std::string>& prefix = {}) const {
        return support::rerunCurrentTest(prefix, dir.path());
    }
};

std::string fatalLine(const std::string& kind, const std::string& name, const std::string& text) {
    return "Error: " + kind + " '" + name + "' " + text + "!";
}

void expectFatal(const support::ProcessResult& r, const std::string& line, const std::string& images) {
    EXPECT_EQ(r.status, 255) << r.out << r.err;
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << r.err;
    EXPECT_TRUE(has(r, "BOX:" + line + "\n" + images + "\n")) << r.out;
    EXPECT_FALSE(has(r, "LOADED")) << r.out;
}

// The pictures that lie before a slot: those loaded when that slot fails.
std::string imagesBefore(int slot) {
    std::string out = "IMAGES:";
    for (int s : {0, 1, 2, 7, 8, 9, 10, 11, 18})
        if (s < slot)
            out += " " + std::to_string(s);
    return out;
}

int slotOf(const std::string& name) {
    for (int i = 0; i < 12; ++i)
        if (name == kFileSlots[i])
            return i;
    return 18;
}

TEST(InstallerResources, MissingFileEndsTheProgramAtItsSlot) {
    if (support::isRerun())
        return loadInChild();
    for (const char* name : kFileSlots) {
        SCOPED_TRACE(name);
        ResourceFolder folder;
        support::removeTree(folder / name);
        expectFatal(folder.load(), fatalLine("Resource", name, "not found (" + (folder / name) + ")"),
                    imagesBefore(slotOf(name)));
    }
}

struct Damage {
    const char* name;
    std::function<void(const ResourceFolder&)> apply;
    const char* failing; // the resource that the message names
    std::function<std::string(const ResourceFolder&)> text;
};

std::string couldNotBeRead(const ResourceFolder&) {
    return "could not be read";
}

void PrintTo(const Damage& d, std::ostream* out) {
    *out << d.name;
}

class DamagedFolder : public testing::TestWithParam<Damage> {};

TEST_P(DamagedFolder, FirstFailureInSlotOrderEndsTheProgram) {
    if (support::isRerun())
        return loadInChild();
    const Damage& damage = GetParam();
    ResourceFolder folder;
    damage.apply(folder);
    expectFatal(folder.load(), fatalLine("Resource", damage.failing, damage.text(folder)),
                imagesBefore(slotOf(damage.failing)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedFolder,
    testing::Values(
        Damage{"PngNotAPicture", [](auto& f) { support::writeFile(f / "warning.png", "not a picture\n"); },
               "warning.png", couldNotBeRead},
        Damage{"EmptyPng", [](auto& f) { support::writeFile(f / "bluedot.png", ""); }, "bluedot.png",
               couldNotBeRead},
        Damage{"JpegCutShort",
               [](auto& f) {
                   support::writeFile(f / "welcome.jpg", support::readFile(f / "welcome.jpg").substr(0, 20));
               },
               "welcome.jpg", couldNotBeRead},
        Damage{"FolderForPicture",
               [](auto& f) {
                   support::removeTree(f / "graydot.png");
                   support::makeDirs(f / "graydot.png");
               },
               "graydot.png", couldNotBeRead},
        Damage{"LowestSlotWins",
               [](auto& f) {
                   support::removeTree(f / "foldericon.png");
                   support::writeFile(f / "bluedot.png", "");
                   support::removeTree(f / "success.aif");
               },
               "success.aif", [](auto& f) { return "not found (" + (f / "success.aif") + ")"; }},
        Damage{"DanglingLinkIsMissing",
               [](auto& f) {
                   support::removeTree(f / "tools.zip.7z");
                   ::symlink((f / "gone.zip.7z").c_str(), (f / "tools.zip.7z").c_str());
               },
               "tools.zip.7z", [](auto& f) { return "not found (" + (f / "tools.zip.7z") + ")"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallerResources, UnreadableFileCannotBeRead) {
    if (support::isRerun())
        return loadInChild();
    ResourceFolder folder;
    ::chmod((folder / "success.png").c_str(), 0);
    expectFatal(folder.load(support::asNobody()), fatalLine("Resource", "success.png", "cannot be read"),
                imagesBefore(2));
}

// Archives are only looked at, never read; the tool path is not checked; pictures are decoded by
// their content, whatever their name says.
TEST(InstallerResources, LoadsAFolderWithoutRegpurge) {
    if (support::isRerun())
        return loadInChild();
    ResourceFolder folder;
    support::writeFile(folder / "icon.png", support::readFile(folder / "background.jpg"));
    auto r = folder.load();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r, "LOADED\nIMAGES: 0 1 2 7 8 9 10 11 18\n")) << r.out;
    EXPECT_TRUE(has(r, "SIZE 11 620x418\n")) << r.out;
    EXPECT_TRUE(has(r, "TOOL:[" + (folder / "regpurge") + "]\n")) << r.out;
    EXPECT_TRUE(has(r, "SOUND:[" + (folder / "success.aif") + "]\n")) << r.out;
    EXPECT_TRUE(has(r, "ARCHIVE 6 " + (folder / "tools.zip.7z") + "\n")) << r.out;
    EXPECT_TRUE(has(r, "TOOLS_ARCHIVE:1\n")) << r.out;
}

struct WhoamiCase {
    const char* name;
    const char* script; // the stand-in bound over /usr/bin/whoami
    mode_t mode;
    const char* user; // the name loaded, or none when the start-up ends
};

void PrintTo(const WhoamiCase& c, std::ostream* out) {
    *out << c.name;
}

class UserName : public testing::TestWithParam<WhoamiCase> {};

TEST_P(UserName, IsTheFirstLineThatWhoamiPrints) {
    if (support::isRerun())
        return loadInChild();
    const WhoamiCase& c = GetParam();
    ResourceFolder folder;
    support::writeFile(folder.dir / "whoami", c.script, c.mode);
    auto r = folder.load(support::inMountNamespace());
    if (c.user) {
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has(r, std::string("USER:[") + c.user + "]\n")) << r.out;
    } else {
        expectFatal(r, fatalLine("Property", "username", "could not be detected"), imagesBefore(13));
        EXPECT_NE(r.err.find("IoError"), std::string::npos) << "printed with its trace:\n" << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UserName,
    testing::Values(WhoamiCase{"LineFeed", "#!/bin/sh\nprintf 'alice\\nbob\\n'\n", 0755, "alice"},
                    WhoamiCase{"CarriageReturn", "#!/bin/sh\nprintf 'alice\\rbob'\n", 0755, "alice"},
                    WhoamiCase{"CarriageReturnLineFeed", "#!/bin/sh\nprintf 'alice\\r\\nbob'\n", 0755,
                               "alice"},
                    WhoamiCase{"NoLineEnd", "#!/bin/sh\nprintf 'alice'\n", 0755, "alice"},
                    WhoamiCase{"EmptyLineIsAName", "#!/bin/sh\necho\n", 0755, ""},
                    WhoamiCase{"PrintsNothing", "#!/bin/sh\nexit 0\n", 0755, nullptr},
                    WhoamiCase{"CannotBeStarted", "not a program\n", 0644, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The bundle that the build lays out.
TEST(InstallerResources, BuiltBundleLoadsCompletely) {
    if (support::isRerun())
        return loadInChild();
    const std::string resources = support::bundleResourcesDir();
    auto r = support::rerunCurrentTest({}, resources.substr(0, resources.rfind('/')));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto whoami = support::run({"/usr/bin/whoami"});
    EXPECT_TRUE(has(r, "LOADED\nIMAGES: 0 1 2 7 8 9 10 11 18\n")) << r.out;
    EXPECT_TRUE(has(r, "USER:[" + whoami.out.substr(0, whoami.out.find('\n')) + "]\n")) << r.out;
    EXPECT_TRUE(has(r, "LIBRARY:[tarnholdinst]\n")) << r.out;
    EXPECT_TRUE(has(r, "TOOL:[" + resources + "/regpurge]\n")) << r.out;
    EXPECT_TRUE(has(r, "SOUND:[" + resources + "/success.aif]\n")) << r.out;
    EXPECT_TRUE(has(r, "TOOLS_ARCHIVE:1\n")) << r.out;
    // Sizes that the window's layout relies on.
    for (const char* size :
         {"SIZE 0 620x418", "SIZE 1 416x329", "SIZE 7 10x10", "SIZE 8 10x10", "SIZE 9 10x10"})
        EXPECT_TRUE(has(r, std::string(size) + "\n")) << size << "\n" << r.out;
    EXPECT_TRUE(has(r, "FONT Lucida Grande 1 14\nFONT Lucida Grande 0 10\n")) << r.out;
    for (const char* name : kArchives)
        EXPECT_GT(tarnhold::LzmaArchiveFile(resources + "/" + name).uncompressedSize(), 0) << name;
}

} // namespace
