#pragma once
// Small helpers shared by the test suites: temporary folders, files, real child processes, and
// re-running the current test as another user or in a private mount namespace.

#include <string>
#include <sys/types.h>
#include <vector>

namespace support {

// A fresh folder under /tmp (or under the folder given), removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::string& under);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A folder that root alone can write, and every folder above it too (/tmp is not: everyone may
// write it), for the tests of which links a root helper follows. Give it to TempDir.
std::string rootOnlyFolder();

void writeFile(const std::string& path, const std::string& content, mode_t mode = 0644);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeDirs(const std::string& path, mode_t mode = 0755);
void removeTree(const std::string& path);
// Copies a file or a tree that every user may read (folders 0755, files 0644, or 0755 where the owner
// may run them): for a user who cannot reach the original.
void copyForAll(const std::string& from, const std::string& to);

struct ProcessResult {
    int status = -1; // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs argv (argv[0] an absolute path or a name found on PATH) with the given standard input, and
// extra environment entries "NAME=value"; waits for it and collects both outputs.
ProcessResult run(const std::vector<std::string>& argv, const std::string& input = "",
                  const std::vector<std::string>& extraEnv = {});

// The built programs; in a re-run as nobody, the copies that user can reach.
std::string installerExe();   // .../Installer.app/Contents/MacOS/Installer
std::string bundleMacOSDir(); // .../Installer.app/Contents/MacOS
std::string bundleResourcesDir();

// Re-running the current test: the parent calls rerunCurrentTest with a command prefix; the child is
// this test binary running only the current test, where isRerun() is true and rerunArg() gives the
// text the parent passed.
bool isRerun();
std::string rerunArg();
// A prefix that starts with asNobody() runs the child from copies nobody can reach (see below).
ProcessResult rerunCurrentTest(const std::vector<std::string>& prefix, const std::string& arg = "");
// forNobody: the checkout may lie below a folder only root can enter (a home folder, mktemp -d), so
// the child is a copy of this test program, with the programs next to it, and sees a copy of the
// bundle, all in a temporary folder of mode 0755 that goes when the child has ended.
// requirePassed: a child that exits with 0 but never reports the test passed (its filter matched
// nothing) counts as failed with status 1. A test whose child ends its process in the middle of the
// test passes false and reads the status as the child left it.
ProcessResult rerunCurrentTest(const std::vector<std::string>& prefix, const std::string& arg, bool forNobody,
                               bool requirePassed = true);
std::vector<std::string> asNobody();         // setpriv to uid/gid 65534, no supplementary groups
std::vector<std::string> inMountNamespace(); // unshare -m with private propagation
uid_t nobodyUid();
gid_t nobodyGid();

} // namespace support

// In the parent: re-run this test with the prefix and assert that it passed, then leave the test.
#define RERUN_TEST_AS(prefix, arg)                                                                           \
    do {                                                                                                     \
        if (!::support::isRerun()) {                                                                         \
            auto rerun_ = ::support::rerunCurrentTest((prefix), (arg));                                      \
            ASSERT_EQ(rerun_.status, 0) << "re-run failed:\n" << rerun_.out << rerun_.err;                   \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)

// Looking at what a test made and opened, and data for it to write.
#include <sys/stat.h>

namespace support {

// The status of the path itself (a link's own); a path that is not there fails the calling test.
struct stat lstatOf(const std::string& path);
// The path that an open descriptor names, as /proc/self/fd shows it; "?" when it shows none.
std::string pathOfDescriptor(int fd);
// size bytes from std::mt19937(seed), one number for each byte: data that does not compress.
std::string randomBytes(size_t size, unsigned seed);

} // namespace support
