// The real Installer executable: mode selection, the executable path, the process limits.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kEmptyList("TH2L\x01\x00\x00\x00\x00", 9);
const std::string kEmptyRunStream("M\x00\x00\x00\x00$", 6);

// Interface mode without a display of its own: Qt's offscreen platform, so the window (or the
// message box of a missing resource) never shows and never ends by itself. Waits for the text on
// the error output, then ends the program.
std::string interfaceErrorOutput(const std::vector<std::string>& argv, const std::string& until,
                                 const std::string& folder = "") {
    int err[2];
    if (::pipe(err) != 0)
        return "";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(err[1]);
    std::string text;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        size_t end = text.find(until);
        if (end != std::string::npos && text.find('\n', end) != std::string::npos)
            break;
        struct pollfd p = {err[0], POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            ssize_t n = ::read(err[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(err[0]);
    return text;
}

// A copy of the Installer in a bundle without a Resources folder; its first resource is missing.
struct BundleWithoutResources {
    support::TempDir dir;
    std::string macos = dir / "Copy.app/Contents/MacOS";
    std::string missing = dir / "Copy.app/Contents/Resources/background.jpg";
    std::string errorLine = "Error: Resource 'background.jpg' not found (" + missing + ")!";
    BundleWithoutResources() {
        support::makeDirs(macos);
        support::writeFile(macos + "/Installer", support::readFile(support::installerExe()), 0755);
    }
};

} // namespace

TEST(InstallerModes, OnlyMinusHelperAsTheFirstArgumentSelectsHelperMode) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool helper;
    };
    const Case cases[] = {
        {"no arguments", {}, false},
        {"-helper", {"-helper"}, true},
        {"-helper with extra arguments", {"-helper", "extra", "-x"}, true},
        {"other letter case", {"-Helper"}, false},
        {"second position", {"x", "-helper"}, false},
        {"with a suffix", {"-helpers"}, false},
    };
    BundleWithoutResources copy;
    for (const auto& tc : cases) {
        std::vector<std::string> argv = {tc.helper ? support::installerExe() : copy.macos + "/Installer"};
        argv.insert(argv.end(), tc.args.begin(), tc.args.end());
        if (tc.helper) {
            auto r = support::run(argv, kEmptyList);
            EXPECT_EQ(r.status, 0) << tc.name << r.err;
            EXPECT_EQ(r.out, kEmptyRunStream) << tc.name;
        } else {
            // The interface loads its resources first: the missing one tells the mode.
            auto err = interfaceErrorOutput(argv, copy.errorLine);
            EXPECT_NE(err.find(copy.errorLine), std::string::npos) << tc.name << err;
        }
    }
}

TEST(InstallerModes, ARelativeStartStillKnowsTheAbsoluteExecutablePath) {
    // The default resource folder, named in the message, comes from the executable's path.
    BundleWithoutResources copy;
    auto err = interfaceErrorOutput({"./Installer"}, copy.errorLine, copy.macos);
    EXPECT_NE(err.find(copy.errorLine), std::string::npos) << err;
}

TEST(InstallerModes, AnInterfaceWithoutADisplayPrintsOneLineOfOursAndEndsWith255) {
    // An empty DISPLAY replaces the inherited one: the toolkit finds no display to connect to.
    auto r = support::run({support::installerExe()}, "", {"QT_QPA_PLATFORM=xcb", "DISPLAY="});
    EXPECT_EQ(r.status, 255) << r.err;
    // None of the toolkit's text about plug-ins: one line that names what to set.
    EXPECT_EQ(r.err, "No display could be opened: set DISPLAY to the X display to show the installer on (or "
                     "QT_QPA_PLATFORM to another platform of the toolkit).\n");
}

TEST(InstallerModes, AMalformedStepListEndsTheHelperWith255AndAnEmptyStream) {
    for (const std::string& list : {std::string("TH2L\x01\x00\x00\x00\x01\x00\x00\x00\x03", 13),
                                    std::string("XXXX\x01\x00\x00\x00\x00", 9), std::string("")}) {
        auto r = support::run({support::installerExe(), "-helper"}, list);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("IoError"), std::string::npos) << r.err;
    }
}

namespace {

std::string limitsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string limitLine(const std::string& limits, const std::string& name) {
    std::istringstream in(limits);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0)
            return line;
    return "";
}

} // namespace

TEST(InstallerLimits, TheHelperIsCappedAt256MiBAndHasTheHardOpenFilesLimit) {
    // A helper waiting for its step list shows the limits it set itself.
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    struct rlimit files;
    ::getrlimit(RLIMIT_NOFILE, &files);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Start from a low soft limit, to see the raise.
        struct rlimit low = files;
        low.rlim_cur = 64;
        ::setrlimit(RLIMIT_NOFILE, &low);
        ::dup2(in[0], 0);
        ::close(in[1]);
        ::execl(support::installerExe().c_str(), support::installerExe().c_str(), "-helper", nullptr);
        ::_exit(127);
    }
    ::close(in[0]);
    std::string limits;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        limits = limitsOf(pid);
        if (limitLine(limits, "Max data size").find("268435456") != std::string::npos)
            break;
    }
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::istringstream data(limitLine(limits, "Max data size"));
    std::string w1, w2, w3, soft;
    data >> w1 >> w2 >> w3 >> soft;
    EXPECT_EQ(soft, "268435456") << limits;
    std::istringstream open(limitLine(limits, "Max open files"));
    std::string softFiles, hardFiles;
    open >> w1 >> w2 >> w3 >> softFiles >> hardFiles;
    EXPECT_EQ(softFiles, hardFiles) << limits;
    EXPECT_NE(softFiles, "64");
}
