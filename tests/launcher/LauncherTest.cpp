// The real Installer executable: mode selection, the executable path, the process limits.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kEmptyList("TH2L\x01\x00\x00\x00\x00", 9);
const std::string kEmptyRunStream("M\x00\x00\x00\x00$", 6);
const std::string kPlaceholder = "no installer window in this build";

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
    for (const auto& tc : cases) {
        std::vector<std::string> argv = {support::installerExe()};
        argv.insert(argv.end(), tc.args.begin(), tc.args.end());
        auto r = support::run(argv, kEmptyList);
        if (tc.helper) {
            EXPECT_EQ(r.status, 0) << tc.name << r.err;
            EXPECT_EQ(r.out, kEmptyRunStream) << tc.name;
        } else {
            EXPECT_EQ(r.status, 255) << tc.name;
            EXPECT_EQ(r.out, "") << tc.name;
            EXPECT_NE(r.err.find(kPlaceholder), std::string::npos) << tc.name << r.err;
        }
    }
}

TEST(InstallerModes, ARelativeStartStillKnowsTheAbsoluteExecutablePath) {
    auto r =
        support::run({"/bin/sh", "-c", "cd \"$1\" && exec ./Installer", "sh", support::bundleMacOSDir()});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("(executable " + support::installerExe() + ")"), std::string::npos) << r.err;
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
