/*
 * Gives the test suites their temporary folders, file helpers and child processes. Programs are
 * started through run(), which feeds and drains the child's three pipes from one poll loop.
 * rerunCurrentTest() builds on it: it starts this same binary with a gtest filter for the current
 * test and passes its argument in an environment variable, which isRerun() and rerunArg() read in
 * the child. For a child running as nobody it first copies the program and the bundle into a
 * TempDir, and a second variable points bundleDir(), with the paths built on it, at that copy.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace support {

namespace {
// Its presence alone marks a re-run, so an empty argument still makes isRerun() true in the child.
constexpr const char* kRerunVar = "TARNHOLD_TEST_RERUN";
// Where a re-run as nobody finds its copy of the bundle.
constexpr const char* kBundleVar = "TARNHOLD_TEST_BUNDLE";

std::string selfExe() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        throw std::runtime_error("cannot find the test executable");
    // readlink() adds no terminating null, so the length it returned sets the end of the string.
    return std::string(buf, static_cast<size_t>(n));
}

std::string bundleDir() {
    const char* copy = std::getenv(kBundleVar);
    return copy ? copy : TEST_BUNDLE_DIR;
}

// Opens the copy to a user who is neither its owner nor in its group, whatever the umask of the
// build was: folders 0755, files 0755 where the owner may run them, else 0644.
void openToAll(const std::string& path) {
    // chmod() follows links, so a link is skipped: otherwise the mode of its target, perhaps
    // outside the copy, would change. As examples, a program built as 0700 becomes 0755 and a data
    // file of 0640 becomes 0644.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    ::chmod(path.c_str(), S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR) ? 0755 : 0644);
}

// Copies of the running test program, the programs next to it (the authorization layer looks for
// its trampoline there) and the bundle; the new program's path.
std::string copyForNobody(const std::string& into) {
    namespace fs = std::filesystem;
    const std::string self = selfExe();
    const std::string bin = into + "/bin";
    makeDirs(bin, 0755);
    for (const auto& e : fs::directory_iterator(fs::path(self).parent_path())) {
        if (e.is_regular_file() && (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none)
            copyForAll(e.path().string(), bin + "/" + e.path().filename().string());
    }
    // The folder name here must match the one rerunCurrentTest() puts into kBundleVar.
    copyForAll(bundleDir(), into + "/Installer.app");
    return bin + "/" + fs::path(self).filename().string();
}
} // namespace

TempDir::TempDir() : TempDir("/tmp") {}

TempDir::TempDir(const std::string& under) {
    // mkdtemp() overwrites the six X characters in place, hence the writable buffer; the folder it
    // makes has mode 0700.
    std::string tmpl = under + "/th2test.XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp in " + under + ": " + std::strerror(errno));
    path_ = tmpl;
}

std::string rootOnlyFolder() {
    return "/run";
}

TempDir::~TempDir() {
    removeTree(path_);
}

void writeFile(const std::string& path, const std::string& content, mode_t mode) {
    // The mode given to open() is cut by the umask and ignored for a file that already exists, so
    // the chmod() at the end is what makes it exact.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    size_t done = 0;
    // write() may take only part of the data; each round goes on from the first byte not yet
    // written. Empty content skips the loop and leaves an empty file.
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("write failed: " + path);
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    ::chmod(path.c_str(), mode);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    // For an empty file this insertion sets failbit on s, which does not throw, and the result is
    // an empty string.
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st;
    // stat() follows links, so a dangling link counts as not existing, as does a path the caller
    // may not reach.
    return ::stat(path.c_str(), &st) == 0;
}

void makeDirs(const std::string& path, mode_t mode) {
    // Only the last folder gets the mode, even if it was there before; parents created on the way
    // keep the default the umask leaves them.
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), mode);
}

void copyForAll(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    // Links are copied as links, not as what they point to. A file that already stands at the
    // target makes this throw.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    openToAll(to);
    if (fs::is_directory(fs::symlink_status(to))) {
        for (const auto& e : fs::recursive_directory_iterator(to))
            openToAll(e.path().string());
    }
}

void removeTree(const std::string& path) {
    std::error_code ec;
    // Folders made read-only by a test must be opened up again before they can be emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The chmod comes before the increment that descends into the folder, so a nested one left
        // at 0500 can be emptied. Links are left out because chmod() would change their targets.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(path.c_str(), 0755);
    std::filesystem::remove_all(path, ec);
}

ProcessResult run(const std::vector<std::string>& argv, const std::string& input,
                  const std::vector<std::string>& extraEnv) {
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the child from inheriting the raw pipe ends; dup2() clears the flag on
    // its copies. If the child held the write end of its own input, it would never see end of file
    // there.
    if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    // An extra entry replaces an inherited one of the same name (a re-run inside a re-run).
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(),
                                    [&](const std::string& x) { return nameOf(x) == nameOf(entry); });
        if (!replaced)
            env.push_back(std::move(entry));
    }
    for (const auto& e : extraEnv)
        env.push_back(e);
    // These arrays point into argv and env, which must stay unchanged until the exec, and both end
    // with the null pointer it requires. Filling them before the fork spares the child from
    // allocating memory.
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env)
        cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // An ignored SIGPIPE would survive the exec, so it is set back to the default. If the exec
    // fails, _exit() leaves with 127, as a shell does for a command not found, without flushing
    // buffers copied from the parent.
    if (pid == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::signal(SIGPIPE, SIG_DFL);
        ::execvpe(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    ProcessResult result;
    size_t written = 0;
    int inFd = inPipe[1];
    // With no input the child gets end of file at once. Otherwise the pipe must not block: a long
    // write could wait for a child that is itself waiting for its full output pipe to be drained.
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    } else {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    struct sigaction ignore {
    }, old{};
    // A child that ends without reading its input then yields EPIPE instead of a signal that kills
    // the test program. The setting is process-wide, so the old one is restored after the loop.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    bool outOpen = true, errOpen = true;
    // Ends when both outputs reach end of file, which can only happen because the parent closed
    // its copies of their write ends. A grandchild that holds an output open keeps the loop going.
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        // Closed pipes are left out, so positions shift: once standard output has ended, standard
        // error is at 0 and the input at 1. An index of -1 means not polled in this round.
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) {
            fds[n] = {outPipe[0], POLLIN, 0};
            outIdx = n++;
        }
        if (errOpen) {
            fds[n] = {errPipe[0], POLLIN, 0};
            errIdx = n++;
        }
        if (inFd >= 0) {
            fds[n] = {inFd, POLLOUT, 0};
            inIdx = n++;
        }
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char buf[65536];
        auto drain = [&](int idx, int fd, std::string& into, bool& open) {
            // A hang-up counts as readable, since the read() that returns 0 is what marks the pipe
            // as ended. Data still buffered is taken first, in later rounds if need be.
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR)))
                return;
            ssize_t r = ::read(fd, buf, sizeof buf);
            if (r > 0)
                into.append(buf, static_cast<size_t>(r));
            else if (r == 0 || errno != EINTR)
                open = false;
        };
        drain(outIdx, outPipe[0], result.out, outOpen);
        drain(errIdx, errPipe[0], result.err, errOpen);
        if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
            if (w > 0)
                written += static_cast<size_t>(w);
            // An error such as EPIPE drops the rest of the input by counting it as written, so the
            // pipe is closed just below. EAGAIN and EINTR leave it for another round.
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                written = input.size();
            if (written >= input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    // A child may close both outputs and still read its input; it needs this end of file before
    // the wait below can finish.
    if (inFd >= 0)
        ::close(inFd);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ::sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit code 3 gives 3, and death by SIGKILL, signal 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string installerExe() {
    return bundleMacOSDir() + "/Installer";
}
std::string bundleMacOSDir() {
    return bundleDir() + "/Contents/MacOS";
}
std::string bundleResourcesDir() {
    return bundleDir() + "/Contents/Resources";
}

bool isRerun() {
    return std::getenv(kRerunVar) != nullptr;
}

std::string rerunArg() {
    const char* v = std::getenv(kRerunVar);
    return v ? v : "";
}

ProcessResult rerunCurrentTest(const std::vector<std::string>& prefix, const std::string& arg) {
    const auto nobody = asNobody();
    // The size test comes first because std::equal() reads as many elements from prefix as nobody
    // has. A prefix with asNobody() further back does not match; such a caller has to pass
    // forNobody itself.
    const bool forNobody =
        prefix.size() >= nobody.size() && std::equal(nobody.begin(), nobody.end(), prefix.begin());
    return rerunCurrentTest(prefix, arg, forNobody);
}

ProcessResult rerunCurrentTest(const std::vector<std::string>& prefix, const std::string& arg, bool forNobody,
                               bool requirePassed) {
    // Must be called while a test is running, since gtest has no current test info outside one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> env{std::string(kRerunVar) + "=" + arg};
    std::string program = selfExe();
    // Declared outside the block so that the copies last until run() has waited for the child.
    std::optional<TempDir> copies;
    if (forNobody) {
        // TempDir's folder is closed to other users, so it is opened to 0755 before nobody has to
        // enter it. A failed copy comes back as status 1 with the reason in err, where the
        // caller's assertion can show it.
        try {
            copies.emplace();
            ::chmod(copies->path().c_str(), 0755);
            program = copyForNobody(copies->path());
            env.push_back(std::string(kBundleVar) + "=" + copies->path() + "/Installer.app");
        } catch (const std::exception& e) {
            return {1, "", std::string("cannot copy what nobody must reach: ") + e.what()};
        }
    }
    std::vector<std::string> argv = prefix;
    argv.push_back(program);
    argv.push_back(filter);
    // A disabled test that was asked for in the parent would otherwise be left out in the child.
    argv.push_back("--gtest_also_run_disabled_tests");
    auto r = run(argv, "", env);
    // A child whose filter matched nothing would pass silently.
    if (requirePassed && r.status == 0 && r.out.find("[  PASSED  ] 1 test") == std::string::npos)
        r.status = 1;
    return r;
}

uid_t nobodyUid() {
    return 65534;
}
gid_t nobodyGid() {
    return 65534;
}

std::vector<std::string> asNobody() {
    // The ids must stay equal to nobodyUid() and nobodyGid(). Clearing the groups keeps the child
    // from reaching files through root's supplementary ones.
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

std::vector<std::string> inMountNamespace() {
    return {"/usr/bin/unshare", "-m", "--propagation", "private", "--"};
}

} // namespace support

// Looking at what a test made and opened, and data for it to write.
#include <climits>
#include <random>

namespace support {

struct stat lstatOf(const std::string& path) {
    struct stat st {};
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
    // failure the caller gets a zeroed struct.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::string pathOfDescriptor(int fd) {
    char target[PATH_MAX];
    // A pipe or socket has no path and shows up as text like "pipe:[123]".
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
}

std::string randomBytes(size_t size, unsigned seed) {
    // The standard fixes this generator's output, so a seed gives the same bytes on each run; each
    // byte is the low eight bits of one number.
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    return data;
}

} // namespace support
