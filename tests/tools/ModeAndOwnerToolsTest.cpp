// The bundle's mode and owner tools against the system's chmod and chown: the same texts give the
// same modes, owners and outcomes; and, as root, what the tools refuse to change.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using support::lstatOf;

namespace {

std::string octal(mode_t mode) {
    std::ostringstream s;
    s << std::oct << (mode & 07777);
    return s.str();
}

// From here on fchmodat2 fails with ENOSYS, for this process and every one it starts, as on a kernel
// before 6.6 (Debian 12's): the mode tool then changes what it opened through /proc/self/fd.
bool withoutFchmodat2() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 452, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Sets the umask for the life of the object; children inherit it.
struct Umask {
    mode_t old;
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
};

// clang-format off
const char* const kModes[] = {
    // octal, with and without an operator
    "755", "0644", "7777", "0", "00755", "0000000640", "2750", "=755", "=0755", "+755", "-111", "-6000", "+0",
    // one clause
    "u+x", "a+r", "go-w", "u=rwx", "g=rx", "o=", "a=", "=", "+", "u+", "-w", "+w", "=rw", "=r", "+X", "a+X",
    "a+rX", "ug=rwX", "+t", "o+t", "u+t", "=t", "g+s", "+s", "u=s", "u+xs", "g-s", "g=rxs", "a-s", "ugoa+rw",
    "uuu+x",
    // copies from a class
    "g=u", "o=u", "g=o", "u=g=o", "a=u-w", "o+g",
    // several actions and clauses
    "u=rwx,g=rx", "u+x,g=u", "u-x,g+u", "a-x,+X", "u+r-w+x", "ug=rwX,o-rwx", "u=rwx,g=u-w,o=g", "a=rwx+X",
    "a+t,a=rwx", "=,+", "+755,u+s", "u+s,=755", "go=,u=rw", "+4,u+x", "u+x,-0", "-0,=r",
    // invalid
    "", "8", "17777", "+10000", "u=755", "a=755", "u", "ux", "g=ur", "u+x,", ",u+x", "u+x,,g+w", "+S", "U+x",
    "u +x", " u+x", "u+x ", "9+x", "=rwxq",
    // an octal value followed by another action in its clause
    "+4+x", "=0+w", "u+x,+4-w", "+4=x", "-7+", "u+x,=0-",
};
// clang-format on

} // namespace

TEST(ModeTool, EveryModeTextActsAsTheSystemsChmodOnFilesAndFolders) {
    // As root the tool acts through a handle it has checked, as a user by name (with -h through a
    // handle too): the table runs both, the second where the kernel lacks fchmodat2.
    const char* const kOldKernel = "without fchmodat2";
    if (::geteuid() == 0 && !support::isRerun()) {
        auto asUser = support::rerunCurrentTest(support::asNobody(), kOldKernel);
        EXPECT_EQ(asUser.status, 0) << "as nobody, " << kOldKernel << ":\n" << asUser.out << asUser.err;
    }
    if (support::isRerun() && support::rerunArg() == kOldKernel) {
        ASSERT_TRUE(withoutFchmodat2()) << std::strerror(errno);
    }
    support::TempDir dir;
    const std::string ours = support::bundleMacOSDir() + "/chmod", path = dir / "ours",
                      theirs = dir / "theirs";
    for (mode_t mask : {022, 027}) {
        Umask umask(mask);
        for (bool folder : {false, true}) {
            for (mode_t start : {0644, 0751, 06755, 01777}) {
                for (const char* mode : kModes) {
                    for (const auto& p : {path, theirs}) {
                        if (folder)
                            ::mkdir(p.c_str(), 0700);
                        else
                            support::writeFile(p, "");
                        ASSERT_EQ(::chmod(p.c_str(), start), 0);
                    }
                    auto mine = support::run({ours, "-h", mode, path});
                    auto system = support::run({"/bin/chmod", "--", mode, theirs});
                    const std::string row = std::string("mode \"") + mode + "\" on " +
                                            (folder ? "folder" : "file") + " " + octal(start) + ", umask " +
                                            octal(mask);
                    EXPECT_EQ(mine.status == 0, system.status == 0) << row << ": " << mine.err << system.err;
                    EXPECT_EQ(octal(lstatOf(path).st_mode), octal(lstatOf(theirs).st_mode)) << row;
                    if (system.status != 0) {
                        EXPECT_NE(mine.err.find("invalid mode"), std::string::npos) << row;
                    }
                    for (const auto& p : {path, theirs})
                        ::rmdir(p.c_str()), ::unlink(p.c_str());
                }
            }
        }
    }
}

TEST(ModeTool, WithHALinkIsLeftAloneAndWhatItPointsToToo) {
    support::TempDir dir;
    support::writeFile(dir / "target", "", 0600);
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    for (const char* mode : {"777", "u+x", "a=rwx"}) {
        auto result = support::run({support::bundleMacOSDir() + "/chmod", "-h", mode, dir / "link"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(lstatOf(dir / "target").st_mode & 07777, 0600u) << mode;
    }
}

TEST(OwnerTool, EveryOwnerTextActsAsTheSystemsChownHOnFilesAndLinks) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir;
    const std::string ours = support::bundleMacOSDir() + "/chown";
    // clang-format off
    const char* const owners[] = {
        "nobody", "nobody:", "nobody:nogroup", ":nogroup", ":", "", "root:nogroup", "65534", "+65534",
        "12345:54321", "+12345:+54321", "root:12345", "4294967294", ":4294967294",
        // handed on to the system's tool
        "nobody.nogroup", ".nogroup", "65534:", "12345:", "nosuchuser", "nosuchuser:", ":nosuchgroup",
        "4294967295", "99999999999", " nobody", "nobody:nogroup:x", "+nobody", "1e3", "-1", "--reference=/",
    };
    // clang-format on
    for (bool link : {false, true}) {
        for (const char* owner : owners) {
            for (const char* name : {"ours", "theirs"}) {
                support::writeFile(dir / name + "-target", "", 0644);
                if (link)
                    ASSERT_EQ(::symlink((dir / name + "-target").c_str(), (dir / name).c_str()), 0);
                else
                    support::writeFile(dir / name, "", 0644);
            }
            auto mine = support::run({ours, "-h", owner, dir / "ours"});
            auto system = support::run({"/bin/chown", "-h", owner, dir / "theirs"});
            const std::string row = std::string("owner \"") + owner + "\" on a " + (link ? "link" : "file");
            EXPECT_EQ(mine.status, system.status) << row << ": " << mine.err << system.err;
            if (system.status != 0) {
                EXPECT_EQ(mine.err, system.err) << row;
            }
            for (const char* suffix : {"", "-target"}) {
                auto a = lstatOf(dir / "ours" + suffix), b = lstatOf(dir / "theirs" + suffix);
                EXPECT_EQ(a.st_uid, b.st_uid) << row << suffix;
                EXPECT_EQ(a.st_gid, b.st_gid) << row << suffix;
            }
            for (const char* name : {"ours", "theirs", "ours-target", "theirs-target"})
                ::unlink((dir / name).c_str());
        }
    }
}

// A file with a second name is not a root tool's to change: the change would reach the other name,
// which may lie anywhere. Both tools refuse, naming the file; a lone name is changed as usual.
TEST(ModeAndOwnerTools, AsRootAFileWithAnotherHardLinkIsRefusedAndLeftAsItIs) {
    ASSERT_EQ(::geteuid(), 0u) << "needs root";
    support::TempDir dir;
    const std::string file = dir / "file";
    struct Row {
        const char* name;
        std::vector<std::string> argv; // the tool and its arguments before the path
    };
    const Row rows[] = {
        {"chmod -h", {"chmod", "-h", "777"}},
        {"chmod following links", {"chmod", "u+x"}},
        {"chown -h", {"chown", "-h", "nobody:nogroup"}},
        {"chown following links", {"chown", "65534"}},
        {"chown -h, an owner handed on to the system's chown", {"chown", "-h", "nobody.nogroup"}},
    };
    support::writeFile(file, "", 0600);
    ASSERT_EQ(::link(file.c_str(), (dir / "second name").c_str()), 0);
    auto command = [&](const Row& row) {
        std::vector<std::string> argv = row.argv;
        argv[0] = support::bundleMacOSDir() + "/" + argv[0];
        argv.push_back(file);
        return argv;
    };
    for (const Row& row : rows) {
        auto result = support::run(command(row));
        EXPECT_NE(result.status, 0) << row.name;
        EXPECT_NE(result.err.find("'" + file + "'"), std::string::npos) << row.name << ": " << result.err;
        auto st = lstatOf(file);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << row.name;
        EXPECT_EQ(st.st_uid, 0u) << row.name;
        EXPECT_EQ(st.st_gid, 0u) << row.name;
    }
    ASSERT_EQ(::unlink((dir / "second name").c_str()), 0);
    for (const Row& row : rows) {
        auto result = support::run(command(row));
        EXPECT_EQ(result.status, 0) << row.name << ": " << result.err;
    }
    EXPECT_EQ(lstatOf(file).st_uid, support::nobodyUid());
}
