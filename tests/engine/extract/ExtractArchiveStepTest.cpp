// The extraction step in process: construction, the temporary zip, the failures of the decoding,
// the sub-steps made from the listing, the escalation walk and the record.

#include "engine/extract/ExtractArchiveStep.h"
#include "LzmaFixture.h"
#include "RecordingLauncher.h"
#include "TestSupport.h"
#include "ZipFixture.h"
#include "compat/SystemTools.h"
#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/base/ProcessGlobals.h"
#include "engine/runner/CommandRunner.h"
#include "engine/steps/RunToolStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"
#include "engine/steps/StepRecord.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnhold;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

namespace {

using RecordingLauncher = support::RecordingLauncher;

// Sorts reports by key: text under "message" goes to messages, and text under any other key goes
// to debugs. Both lists keep the order of arrival, so a test can compare whole sequences.
struct Collector : StepListener {
    std::vector<std::string> debugs, messages;
    void report(const std::string& key, const std::string& text) override {
        (key == "message" ? messages : debugs).push_back(text);
    }
};

// A name of our own in /tmp, so that tests never meet each other's temporary zips.
std::string uniqueName(const std::string& base) {
    // The process id separates test processes running at the same time and the counter separates
    // calls within one process. The base comes last so that the result keeps its ending, as in
    // "extract-test-4711-1-required.zip.7z".
    static int counter = 0;
    return "extract-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + base;
}

// The number follows the name with nothing between them, so "a.zip.7z" with 12 gives
// "/tmp/a.zip.7z12.zip". The expected paths below depend on exactly this form.
std::string tmpPath(const std::string& name, int64_t number) {
    return "/tmp/" + name + std::to_string(number) + ".zip";
}

// Whether this process still holds a descriptor on path.
bool isOpenHere(const std::string& path) {
    DIR* dir = ::opendir("/proc/self/fd");
    bool found = false;
    while (dirent* e = ::readdir(dir)) {
        // readlink does not terminate what it writes, so the string below is built from the
        // returned length. Entries that are not links, such as "." and "..", give -1 and are
        // passed over by the check on n.
        char target[4096];
        std::string fd = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = ::readlink(fd.c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == path)
            found = true;
    }
    ::closedir(dir);
    return found;
}

// Uses lstat so that a symbolic link is reported as itself and not as its target. The result holds
// the file type bits along with the permissions, which is why callers compare with S_IFREG | 0600
// or ask S_ISLNK. If lstat fails, the test is marked as failed and 0 comes back.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// The constructor needs the whole 13-byte header, because the size fills its last eight bytes, but
// it does not judge the properties. A header with properties byte 225 therefore still constructs
// and gives its size; the refusal comes in execute, as the ExecuteFailure cases show.
TEST(ExtractArchiveStep, ConstructionReadsTheStoredSizeOrRaises) {
    support::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
        int64_t size;
    };
    // Cutting at 12 bytes loses just the last byte of the size, the closest a header can come to
    // being complete. A null error means that construction must succeed with the given size, and
    // an unknown size is reported as -1.
    const Case cases[] = {
        {"four bytes", lzmatest::header(93, 1 << 16, 10).substr(0, 4), "Can't read stream size", 0},
        {"ends in the size", lzmatest::header(93, 1 << 16, 10).substr(0, 12), "Can't read stream size", 0},
        {"bad properties, whole header", lzmatest::header(225, 1 << 16, 1048576), nullptr, 1048576},
        {"unknown size", lzmatest::header(93, 1 << 16, lzmatest::kUnknownSize), nullptr, -1},
    };
    for (const auto& c : cases) {
        support::writeFile(dir / "a.zip.7z", c.bytes);
        if (c.error) {
            try {
                ExtractArchiveStep(dir / "a.zip.7z", dir / "dest", "u", "777", std::nullopt);
                ADD_FAILURE() << c.name << ": constructed";
            } catch (const IoError& e) {
                EXPECT_STREQ(e.what(), c.error) << c.name;
            }
            // The failing rows have no step to ask for a size, so they end here; their size column
            // is not used.
            continue;
        }
        ExtractArchiveStep step(dir / "a.zip.7z", dir / "dest", "u", "777", std::nullopt);
        EXPECT_EQ(step.requiredBytes(), c.size) << c.name;
        EXPECT_EQ(step.uncompressedSize(), c.size) << c.name;
    }
    // An archive that is not there raises the same exception type as one that is too short, so
    // callers can handle both in one place.
    EXPECT_THROW(ExtractArchiveStep(dir / "missing.zip.7z", dir / "dest", "u", "777", std::nullopt), IoError);
}

// The weight counts whole units of 512 bytes, rounded down: 511 gives 0, 512 gives 1 and 1048576
// gives 1048576 / 512 = 2048. An unknown size must weigh 0 and not turn into a huge or negative
// share of the progress.
TEST(ExtractArchiveStep, TheMonitorWeighsTheStoredSize) {
    support::TempDir dir;
    struct : ProgressCallback {
        void progressed(int32_t) override {}
    } callback;
    const std::pair<uint64_t, int32_t> cases[] = {
        {511, 0}, {512, 1}, {1048576, 2048}, {lzmatest::kUnknownSize, 0}};
    for (auto [size, weight] : cases) {
        support::writeFile(dir / "a.zip.7z", lzmatest::header(93, 1 << 16, size));
        ExtractArchiveStep step(dir / "a.zip.7z", dir / "dest", "u", "777", std::nullopt);
        EXPECT_EQ(step.createMonitor(callback)->weight(), weight) << size;
    }
}

TEST(ExtractArchiveStep, TheTemporaryZipTakesTheNextNumberWhenTheNameIsTaken) {
    support::TempDir dir;
    const int64_t first = 1700000000123;
    // Each taken name leads to 7 * number + 3. Starting from 1700000000123 the second try is
    // 11900000000864 and the third is 83300000006051.
    const int64_t second = 7 * first + 3;
    const int64_t third = 7 * second + 3;
    enum class Planted { Nothing, File, Link, TwoFiles };
    const std::pair<Planted, int64_t> cases[] = {{Planted::Nothing, first},
                                                 {Planted::File, second},
                                                 {Planted::Link, second},
                                                 {Planted::TwoFiles, third}};
    // Every round uses a fresh name, so what one round plants cannot push the next one on to a
    // later number.
    for (auto [planted, expectedNumber] : cases) {
        const std::string name = uniqueName("required.zip.7z");
        std::vector<std::string> plantedPaths;
        if (planted == Planted::File || planted == Planted::TwoFiles) {
            support::writeFile(tmpPath(name, first), "keep", 0644);
            plantedPaths.push_back(tmpPath(name, first));
        }
        if (planted == Planted::TwoFiles) {
            support::writeFile(tmpPath(name, second), "keep", 0644);
            plantedPaths.push_back(tmpPath(name, second));
        }
        if (planted == Planted::Link) {
            // The link dangles, since "elsewhere" does not exist. An open that followed it would
            // create that file, and the check for it further down would notice.
            ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), tmpPath(name, first).c_str()), 0);
            plantedPaths.push_back(tmpPath(name, first));
        }

        auto created = ExtractArchiveStep::createTemporaryZip(name, first);
        EXPECT_EQ(created.path, tmpPath(name, expectedNumber));
        ASSERT_GE(created.fd, 0);
        EXPECT_EQ(::write(created.fd, "z", 1), 1); // the handle is the new file's
        ::close(created.fd);
        // The comparison is exact: a regular file that its owner alone can read and write, even
        // though it lies in a folder shared by all users.
        EXPECT_EQ(modeOf(created.path), S_IFREG | 0600);
        EXPECT_EQ(support::readFile(created.path), "z");
        // What was there is neither opened nor followed.
        if (planted == Planted::Link) {
            EXPECT_FALSE(support::exists(dir / "elsewhere"));
            EXPECT_TRUE(S_ISLNK(modeOf(plantedPaths[0])));
        } else {
            for (const auto& p : plantedPaths)
                EXPECT_EQ(support::readFile(p), "keep");
        }
        // These files lie in /tmp and not in the TempDir, so the test has to remove them itself.
        for (const auto& p : plantedPaths)
            ::unlink(p.c_str());
        ::unlink(created.path.c_str());
    }
}

// The first call creates the zip and the step remembers its path; later calls return that path for
// as long as the file is there. Once it has been deleted, the next call must create a file again
// and not hand out a path to nothing.
TEST(ExtractArchiveStep, TheKeptTemporaryZipIsReusedWhileItExists) {
    support::TempDir dir;
    support::writeFile(dir / "keep.zip.7z", lzmatest::encode("x"));
    ExtractArchiveStep step(dir / "keep.zip.7z", dir / "dest", "u", "777", std::nullopt);
    const std::string first = step.temporaryZip();
    EXPECT_THAT(first, testing::StartsWith("/tmp/keep.zip.7z"));
    EXPECT_EQ(step.temporaryZip(), first);
    ::unlink(first.c_str());
    const std::string second = step.temporaryZip(); // made anew (the name may be the same again)
    EXPECT_TRUE(support::exists(second));
    ::unlink(second.c_str());
}

// One damaged archive: its bytes and the exact text of the IoError that execute must raise. Each
// archive has a complete header, because otherwise the constructor would already throw and execute
// would never be reached.
struct FailureCase {
    const char* name;
    std::string archive;
    const char* error;
};

class ExecuteFailure : public testing::TestWithParam<FailureCase> {};

// Runs a step on a damaged archive and checks what is left behind: the error is both printed and
// raised, the progress stops at its first message, no command reaches the launcher and the
// temporary zip is gone.
TEST_P(ExecuteFailure, PrintsAndRaisesWithBothFilesClosedAndNothingUnpacked) {
    support::TempDir dir;
    // The archive gets a unique name because the name of the temporary zip in /tmp is built from
    // it.
    const std::string archive = dir / uniqueName("required.zip.7z");
    support::writeFile(archive, GetParam().archive);
    support::makeDirs(dir / "dest");
    ExtractArchiveStep step(archive, dir / "dest", "u", "777", std::nullopt);
    Collector collector;
    step.addListener(&collector);
    auto launcher = std::make_shared<RecordingLauncher>();
    auto runner = CommandRunner::forLauncher(launcher);

    // The capture covers execute alone and is ended before the checks on the text, so that the
    // output of a failing check is not swallowed by it.
    testing::internal::CaptureStderr();
    try {
        step.execute(*runner);
        ADD_FAILURE() << "executed";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), GetParam().error);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr(std::string("IoError: ") + GetParam().error));
    EXPECT_THAT(err, HasSubstr("    at ")); // with its trace

    EXPECT_EQ(collector.messages, std::vector<std::string>{"Extracting files"});
    EXPECT_TRUE(launcher->commands.empty()); // nothing unpacked
    EXPECT_EQ(step.decoder(), nullptr);
    // The step still knows the path after the failure although the file has been deleted. That is
    // what lets the test look for leftovers by name.
    ASSERT_TRUE(step.temporaryZipPath());
    const std::string zip = *step.temporaryZipPath();
    EXPECT_FALSE(support::exists(zip)); // removed again, not left in the temporary folder
    EXPECT_FALSE(isOpenHere(zip));
    EXPECT_FALSE(isOpenHere(archive));
}

std::vector<FailureCase> failureCases() {
    const std::string good = lzmatest::encode(lzmatest::sampleData(200000));
    std::string corrupt = good;
    // Index 13 is the first byte after the header. An LZMA stream begins with a zero byte there,
    // so a 1 makes the data invalid while the header, and with it the construction, stays good.
    corrupt[13] = 1;
    // The property and dictionary rows put a new 13-byte header in front of the intact data. LZMA
    // packs three parameters into the properties byte, with 9 * 5 * 5 = 225 combinations, so 224
    // is the highest valid value and 225 the first refused one. 224 passes the header check, but
    // it does not match how the data was encoded, so the error comes from the data instead. The
    // truncated row keeps its header and simply runs out of input.
    return {
        {"PropertiesByte225", lzmatest::header(225, 1 << 16, 1000) + good.substr(13),
         "Incorrect stream properties"},
        {"DictionaryTopBit", lzmatest::header(93, 0x80000000u, 1000) + good.substr(13),
         "Incorrect stream properties"},
        {"Truncated", good.substr(0, good.size() / 3), "Error in data stream"},
        {"Corrupted", corrupt, "Error in data stream"},
        {"Properties224", lzmatest::header(224, 1 << 16, 1000) + good.substr(13), "Error in data stream"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, ExecuteFailure, testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A payload whose listing has bundles at several depths, look-alike names, "__MACOSX" and a link.
void makeBundleTree(const std::string& root) {
    // Game.app holds a second bundle, Plug.app, a few levels down, so a search that stopped at the
    // first bundle on a path would miss the inner one.
    support::makeDirs(root + "/Game.app/Contents/MacOS");
    support::writeFile(root + "/Game.app/Contents/MacOS/game", "bin");
    support::makeDirs(root + "/Game.app/Contents/PlugIns/Plug.app/Contents");
    support::writeFile(root + "/Game.app/Contents/PlugIns/Plug.app/Contents/Info.plist", "p");
    // A plain file and a link whose names end in ".app" count as bundle entries too: what decides
    // is the name in the listing, not the type of the entry.
    support::writeFile(root + "/Tool.app", "a file named like a bundle");
    ASSERT_EQ(::symlink("Game.app", (root + "/Alias.app").c_str()), 0);
    // This name and "my.application" contain ".app" without ending in it. They must get an
    // owner-and-mode step but no tool step.
    support::writeFile(root + "/notes.app.txt", "n");
    support::makeDirs(root + "/my.application");
    // Nothing below "__MACOSX" may appear among the sub-steps, not even the folder in it that is
    // named like a bundle.
    support::makeDirs(root + "/__MACOSX/Game.app");
    support::writeFile(root + "/__MACOSX/Game.app/._game", "rsrc");
}

// The sub-steps of one step split by type, each list in the order of the steps. How the two types
// alternate is lost here, so a test that cares about it has to go back to subSteps().
struct SubStepView {
    std::vector<std::string> ownerAndModePaths;
    std::vector<std::string> toolArguments;
};

// Checks the owner, mode and tool of each sub-step while collecting, so callers need to compare
// just the paths. A sub-step of any other type fails the test.
SubStepView viewOf(const ExtractArchiveStep& step, const std::string& owner, const std::string& mode,
                   const std::string& tool) {
    SubStepView view;
    for (const auto& s : step.subSteps()) {
        if (auto om = std::dynamic_pointer_cast<SetOwnerAndModeStep>(s)) {
            EXPECT_EQ(om->owner(), owner);
            EXPECT_EQ(om->mode(), mode);
            view.ownerAndModePaths.push_back(om->path());
        } else if (auto run = std::dynamic_pointer_cast<RunToolStep>(s)) {
            EXPECT_EQ(run->tool(), tool);
            view.toolArguments.push_back(run->argument());
        } else {
            ADD_FAILURE() << "unexpected sub-step " << s->kind();
        }
    }
    return view;
}

TEST(ExtractArchiveStep, MakesOwnerAndModeForEveryRecordAndUnregistersEveryBundleEntry) {
    support::TempDir dir;
    makeBundleTree(dir / "payload");
    const std::string archive = dir / "required.zip.7z";
    lzmatest::makePayload(dir / "payload", archive);
    const std::string d = dir / "dest";
    // The expected entries below the destination, without trailing slashes, folders and the link
    // included. The destination itself is not among them, and neither is anything from "__MACOSX".
    const std::vector<std::string> records = {
        d + "/Alias.app",
        d + "/Game.app",
        d + "/Game.app/Contents",
        d + "/Game.app/Contents/MacOS",
        d + "/Game.app/Contents/MacOS/game",
        d + "/Game.app/Contents/PlugIns",
        d + "/Game.app/Contents/PlugIns/Plug.app",
        d + "/Game.app/Contents/PlugIns/Plug.app/Contents",
        d + "/Game.app/Contents/PlugIns/Plug.app/Contents/Info.plist",
        d + "/Tool.app",
        d + "/my.application",
        d + "/notes.app.txt",
    };

    setExecutablePath(support::installerExe());
    // The same archive is run with and without a tool path. The owner-and-mode steps must be the
    // same both times, and without the tool there must be no tool steps at all.
    for (bool withTool : {true, false}) {
        SCOPED_TRACE(withTool ? "with the tool" : "without the tool");
        ExtractArchiveStep step(archive, d, "player", "777",
                                withTool ? std::optional<std::string>("/res/regpurge") : std::nullopt);
        Collector collector;
        step.addListener(&collector);
        // The launcher records the commands without running them, so nothing is unpacked into the
        // destination. The sub-steps can therefore come only from the listing of the decoded zip.
        auto launcher = std::make_shared<RecordingLauncher>();
        auto runner = CommandRunner::forLauncher(launcher);
        step.execute(*runner);
        const std::string zip = step.temporaryZipPath().value();

        auto view = viewOf(step, "player", "777", "/res/regpurge");
        EXPECT_THAT(view.ownerAndModePaths, testing::UnorderedElementsAreArray(records));
        // The tool gets the entry as the listing spells it: folders keep their trailing slash,
        // while the file Tool.app and the link Alias.app have none.
        if (withTool)
            EXPECT_THAT(view.toolArguments,
                        UnorderedElementsAre(d + "/Game.app/", d + "/Game.app/Contents/PlugIns/Plug.app/",
                                             d + "/Tool.app", d + "/Alias.app"));
        else
            EXPECT_TRUE(view.toolArguments.empty());
        // Each bundle's tool step follows its own owner-and-mode step.
        for (size_t i = 0; i < step.subSteps().size(); ++i) {
            if (auto run = std::dynamic_pointer_cast<RunToolStep>(step.subSteps()[i])) {
                // A tool step in first place would have no step before it, and i - 1 would wrap
                // around to a huge index.
                ASSERT_GT(i, 0u);
                auto om = std::dynamic_pointer_cast<SetOwnerAndModeStep>(step.subSteps()[i - 1]);
                ASSERT_TRUE(om);
                // The owner-and-mode step holds the path without the slash, so the slash of a
                // folder's argument has to go before the two can be compared: ".../Game.app/"
                // against ".../Game.app".
                EXPECT_EQ(om->path(), paths::withoutTrailingSlash(run->argument()));
            }
        }

        EXPECT_EQ(collector.messages,
                  (std::vector<std::string>{"Extracting files", "Changing file permissions", "Cleaning Up"}));
        // front() and back() are undefined on an empty vector, so this has to stop the test and
        // not merely mark it as failed.
        ASSERT_FALSE(launcher->commands.empty());
        // Each command starts in the pinned folder of what it changes and names that by "./name".
        EXPECT_EQ(launcher->commands.front(), (Command{paths::resolveToolPath(compat::tools::kDitto), "-x",
                                                       "-k", "--sequesterRsrc", zip, "./dest"}));
        EXPECT_EQ(launcher->folders.front(), paths::parent(d));
        EXPECT_EQ(launcher->commands.back(), (Command{"/bin/rm", "-rf", "./" + paths::lastComponent(zip)}));
        EXPECT_EQ(launcher->folders.back(), paths::parent(zip));
        // The recorded rm was not carried out, so the decoded zip is still there to be read. For
        // the same reason the test deletes it by itself afterwards.
        EXPECT_EQ(support::readFile(zip).substr(0, 2), "PK"); // the decoded zip
        ::unlink(zip.c_str());
    }
}

// A zip may name a file without listing the folders above it. Here Game.app shows up only as part
// of a longer path, so it gets neither an owner-and-mode step nor a tool step, while Other.app/
// has an entry of its own and gets both.
TEST(ExtractArchiveStep, ABundleWithoutAFolderEntryOfItsOwnIsNotUnregistered) {
    support::TempDir dir;
    support::writeZip(dir / "z.zip", {support::zipFile("Game.app/Contents/Info.plist", "p"),
                                      support::zipFolder("Other.app/")});
    support::writeFile(dir / "z.zip.7z", lzmatest::encode(support::readFile(dir / "z.zip")));
    ExtractArchiveStep step(dir / "z.zip.7z", dir / "dest", "player", "777", "/res/regpurge");
    auto runner = CommandRunner::forLauncher(std::make_shared<RecordingLauncher>());
    testing::internal::CaptureStderr(); // the inner step's "Writing files"
    step.execute(*runner);
    testing::internal::GetCapturedStderr();
    auto view = viewOf(step, "player", "777", "/res/regpurge");
    // ElementsAre also fixes the order: the sub-steps follow the order of the entries in the zip.
    EXPECT_THAT(view.ownerAndModePaths,
                ElementsAre(dir / "dest/Game.app/Contents/Info.plist", dir / "dest/Other.app"));
    EXPECT_THAT(view.toolArguments, ElementsAre(dir / "dest/Other.app/"));
    ::unlink(step.temporaryZipPath()->c_str());
}

// Writes a step, reads it back and writes the copy again. Equal bytes show that every field in the
// record survives the trip, including those with no check of their own here, and the loop covers a
// tool path that is present as well as one that is absent.
TEST(ExtractArchiveStep, TheRecordCarriesTheSixTravellingFields) {
    support::TempDir dir;
    support::writeFile(dir / "tools.zip.7z", lzmatest::header(93, 1 << 16, 123456));
    for (auto tool : {std::optional<std::string>("/res/regpurge"), std::optional<std::string>()}) {
        ExtractArchiveStep step(dir / "tools.zip.7z", "/Games/Tarnhold II", "player", "777", tool);
        StepRecordWriter out;
        step.writeRecord(out);
        testsupport::MemoryInputStream in(out.bytes());
        StepRecordReader reader(in);
        // Read back without the archive: the size comes from the record.
        ::unlink((dir / "tools.zip.7z").c_str());
        // Building a step from a missing archive raises IoError, so this succeeds only if the
        // reader takes the size from the record and leaves the archive alone.
        auto copy = ExtractArchiveStep::readRecord(reader);
        auto* extract = dynamic_cast<ExtractArchiveStep*>(copy.get());
        ASSERT_NE(extract, nullptr);
        EXPECT_EQ(extract->archivePath(), dir / "tools.zip.7z");
        EXPECT_EQ(extract->destination(), "/Games/Tarnhold II");
        EXPECT_EQ(extract->requiredBytes(), 123456);
        EXPECT_FALSE(extract->temporaryZipPath());
        StepRecordWriter again;
        copy->writeRecord(again);
        EXPECT_EQ(again.bytes(), out.bytes());
        // The next round constructs its step from this archive again, so the file deleted above
        // has to be put back.
        support::writeFile(dir / "tools.zip.7z", lzmatest::header(93, 1 << 16, 123456));
    }
}

// Root passes the permission checks that this test is about, so the questions have to be asked as
// an ordinary user.
TEST(ExtractArchiveStep, EscalationWalkAsAnOrdinaryUser) {
    RERUN_TEST_AS(support::asNobody(), "");
    support::TempDir dir; // made by the unprivileged user, so it is theirs
    support::writeFile(dir / "a.zip.7z", lzmatest::header(93, 1 << 16, 10));
    auto stepFor = [&](const std::string& destination) {
        return std::make_unique<ExtractArchiveStep>(dir / "a.zip.7z", destination, "u", "777", std::nullopt);
    };
    struct Outcome {
        bool escalate;
        std::vector<std::string> debugs;
    };
    // Each question gets a step and a collector of its own, so the debug texts of one walk do not
    // mix with those of another.
    auto ask = [&](const std::string& destination) {
        auto step = stepFor(destination);
        Collector collector;
        step->addListener(&collector);
        // The members in the braces are evaluated from left to right, so the walk has finished
        // before its debug texts are copied. With the two swapped, the list would be copied while
        // still empty.
        return Outcome{step->needsEscalation(), collector.debugs};
    };

    // For a destination that does not exist yet its parent decides: a writable parent is enough,
    // and nothing is reported. If the parent is missing as well, the answer is to escalate.
    auto missingWithWritableParent = ask(dir / "dest");
    EXPECT_FALSE(missingWithWritableParent.escalate);
    EXPECT_TRUE(missingWithWritableParent.debugs.empty());
    EXPECT_TRUE(ask(dir / "no-parent/dest").escalate);
    EXPECT_TRUE(ask("/dest-under-root").escalate); // "/" is not the user's

    // One read-only file b in a folder a: b's text, then a's; the destination gets none.
    const std::string t = dir / "tree";
    support::makeDirs(t + "/a");
    support::makeDirs(t + "/c/d");
    support::writeFile(t + "/c/d/e", "fine");
    support::writeFile(t + "/a/b", "read-only", 0444);
    // Folder a is writable by its own mode and is reported because of b inside it, so the texts
    // come from the inside out. The sibling branch c/d/e is fine and adds no text. Changing the
    // mode of b alone is enough to turn the answer around.
    auto readOnly = ask(t);
    EXPECT_TRUE(readOnly.escalate);
    EXPECT_THAT(readOnly.debugs, ElementsAre(t + "/a/b not writeable, must escalate.",
                                             t + "/a not writeable, must escalate."));
    ::chmod((t + "/a/b").c_str(), 0644);
    EXPECT_FALSE(ask(t).escalate);

    // Links back up the tree: each folder reached again is skipped, and the walk goes on.
    const std::string l = dir / "links";
    support::makeDirs(l + "/a");
    ASSERT_EQ(::symlink("..", (l + "/a/up").c_str()), 0);
    ASSERT_EQ(::symlink("a", (l + "/again").c_str()), 0);
    // The walk reaches the top folder again through a/up, and folder a twice, once directly and
    // once through "again". The texts name the folder and not the link, so they are the same two
    // whichever entry is read first, but their order may differ. A skipped folder is no reason to
    // escalate.
    auto cycle = ask(l);
    EXPECT_FALSE(cycle.escalate);
    EXPECT_THAT(cycle.debugs,
                UnorderedElementsAre("Skipping cyclical link: " + l, "Skipping cyclical link: " + l + "/a"));
}

} // namespace
