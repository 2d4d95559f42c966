#include "engine/base/SafePath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarnhold::safepath {

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::optional<std::vector<std::string>> componentsBelow(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return std::nullopt;
    auto parts = components(path);
    if (parts.empty() || std::find(parts.begin(), parts.end(), "..") != parts.end())
        return std::nullopt;
    return parts;
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int Fd::close() {
    return ::close(std::exchange(fd_, -1));
}

Fd::~Fd() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool guardsLinks() {
    static const bool guards = ::geteuid() == 0;
    return guards;
}

std::string commandName(const std::string& name) {
    return "./" + name;
}

namespace {

// As the kernel counts: more links than this on one path is a loop.
constexpr int kMaxLinks = 40;

void appendComponents(std::deque<std::string>& out, const std::string& path, bool atFront) {
    const auto parts = components(path);
    if (atFront)
        out.insert(out.begin(), parts.begin(), parts.end());
    else
        out.insert(out.end(), parts.begin(), parts.end());
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    std::string cwd = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    return path.empty() ? cwd : cwd + "/" + path;
}

// The access ACL as the kernel stores it in the extended attribute: a version word, then entries of
// tag, permissions and id, all little-endian.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08,
                   kAclMask = 0x10, kAclOther = 0x20;
constexpr uint16_t kAclWrite = 0x02;

uint32_t littleEndian(const unsigned char* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// Whether an ACL lets no one but root write: every entry that grants write, once the mask is
// applied to the entries it limits, is root's. Anything malformed counts as writable by others.
bool aclOnlyRootWrites(const unsigned char* acl, size_t size) {
    constexpr size_t kHeader = 4, kEntry = 8;
    if (size < kHeader || (size - kHeader) % kEntry != 0 || littleEndian(acl, 4) != kAclVersion)
        return false;
    uint16_t mask = 0xffff;
    for (size_t at = kHeader; at < size; at += kEntry)
        if (littleEndian(acl + at, 2) == kAclMask)
            mask = static_cast<uint16_t>(littleEndian(acl + at + 2, 2));
    for (size_t at = kHeader; at < size; at += kEntry) {
        const auto tag = static_cast<uint16_t>(littleEndian(acl + at, 2));
        const auto perm = static_cast<uint16_t>(littleEndian(acl + at + 2, 2));
        const uint32_t id = littleEndian(acl + at + 4, 4);
        switch (tag) {
        case kAclUserObj: // the owner, root: checked by the caller
        case kAclMask:
            break;
        case kAclUser:
            if ((perm & mask & kAclWrite) && id != 0)
                return false;
            break;
        case kAclGroupObj:
        case kAclGroup:
            // A group may have members other than root, whichever group it is.
            if (perm & mask & kAclWrite)
                return false;
            break;
        case kAclOther:
            if (perm & kAclWrite)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// Root and no one else: owned by root, no write bit for its group or others, and no ACL entry that
// lets anyone else write. A folder whose ACL cannot be read counts as written by others.
bool onlyRootWrites(int folder) {
    struct stat st;
    if (::fstat(folder, &st) != 0 || st.st_uid != 0 || (st.st_mode & S_IWOTH))
        return false;
    // The folder is pinned by a path handle, which cannot read attributes; a second handle on the
    // same folder can.
    Fd readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.valid())
        return false;
    unsigned char acl[4096];
    ssize_t n = ::fgetxattr(readable.get(), kAccessAcl, acl, sizeof acl);
    if (n < 0 && (errno == ENODATA || errno == EOPNOTSUPP))
        return (st.st_mode & S_IWGRP) == 0;
    // With an ACL the group bits show its mask, which the entries decide on their own.
    return n >= 0 && aclOnlyRootWrites(acl, static_cast<size_t>(n));
}

Fd openRoot() {
    return Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

class Walk {
public:
    explicit Walk(const std::string& path) : path_(path) {
        appendComponents(pending_, absolutePath(path), false);
        enter(openRoot(), "");
        if (!current_.valid())
            fail("/", errno);
    }

    // Steps into folders until `keep` components remain; false (with error_ set) on the first
    // failure. With stopAtMissing, a missing component ends the walk without an error.
    bool walk(size_t keep, bool stopAtMissing = false) {
        while (error_.empty() && pending_.size() > keep) {
            std::string name = std::move(pending_.front());
            pending_.pop_front();
            if (!step(name)) {
                if (stopAtMissing && missing_) {
                    error_.clear();
                    pending_.push_front(std::move(name));
                    return true;
                }
                return false;
            }
        }
        return error_.empty();
    }

    // Opens the last component with flags, a link there followed as one on the way would be.
    bool openLast(int flags, Fd& out) {
        for (;;) {
            if (!walk(1))
                return false;
            if (pending_.empty()) {
                error_ = path_ + ": not a file";
                return false;
            }
            const std::string name = std::move(pending_.front());
            pending_.pop_front();
            if (name == "..") {
                error_ = path_ + ": not a file";
                return false;
            }
            Fd file(::openat(current_.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
            int err = errno;
            // A path handle opens a link itself rather than failing on it.
            struct stat st;
            if (file.valid() && (flags & O_PATH) && ::fstat(file.get(), &st) == 0 && S_ISLNK(st.st_mode)) {
                file = Fd();
                err = ELOOP;
            }
            if (file.valid()) {
                out = std::move(file);
                return true;
            }
            if (!followLink(name, err))
                return false;
        }
    }

    Resolved result(std::string name = {}) {
        Resolved r;
        if (error_.empty()) {
            r.folder = std::move(current_);
            r.name = std::move(name);
        } else {
            r.error = error_;
            r.unsafe = unsafe_;
        }
        return r;
    }

    Resolved failure(const std::string& why) {
        error_ = path_ + ": " + why;
        return result();
    }

    std::deque<std::string>& pending() { return pending_; }

private:
    // Trust, once lost on the way, stays lost: a folder that others can write may hold a folder of
    // root's that they can rename, or swap for one of their own, with links of root's inside.
    void enter(Fd folder, std::string shown) {
        current_ = std::move(folder);
        shown_ = std::move(shown);
        if (current_.valid() && guardsLinks() && untrusted_.empty() && !onlyRootWrites(current_.get()))
            untrusted_ = shown_.empty() ? "/" : shown_;
    }

    bool step(const std::string& name) {
        const std::string at = shown_ + "/" + name;
        if (name == "..") {
            Fd up(::openat(current_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up.valid())
                return fail(at, errno);
            enter(std::move(up), at);
            return true;
        }
        Fd next(::openat(current_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.valid()) {
            enter(std::move(next), at);
            return true;
        }
        return followLink(name, errno);
    }

    // After name failed to open with err: a link is followed when trust still holds, anything else
    // is the failure err.
    bool followLink(const std::string& name, int err) {
        const std::string at = shown_ + "/" + name;
        struct stat st;
        if (::fstatat(current_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return fail(at, err);
        if (!untrusted_.empty()) {
            error_ = path_ + ": a link in it was not followed: " + at + " (" + untrusted_ +
                     " can be written by others than root)";
            unsafe_ = true;
            return false;
        }
        if (++links_ > kMaxLinks)
            return fail(at, ELOOP);
        char target[PATH_MAX];
        ssize_t n = ::readlinkat(current_.get(), name.c_str(), target, sizeof target - 1);
        if (n < 0)
            return fail(at, errno);
        target[n] = '\0';
        if (target[0] == '/') {
            enter(openRoot(), "");
            if (!current_.valid())
                return fail("/", errno);
        }
        appendComponents(pending_, target, true);
        return true;
    }

    bool fail(const std::string& at, int err) {
        missing_ = err == ENOENT;
        error_ = path_ + ": " + (at == path_ ? "" : at + ": ") + std::strerror(err);
        return false;
    }

    const std::string& path_;
    Fd current_;
    std::deque<std::string> pending_;
    std::string shown_;
    // The first folder passed that others than root can write; empty while trust holds (always, for
    // a process that follows links as the system does).
    std::string untrusted_;
    std::string error_;
    int links_ = 0;
    bool missing_ = false;
    bool unsafe_ = false;
};

} // namespace

Resolved resolveParent(const std::string& path) {
    Walk walk(path);
    if (walk.pending().empty())
        return walk.failure("no name to change in it");
    if (!walk.walk(1))
        return walk.result();
    std::string name = walk.pending().front();
    if (name == "..")
        return walk.failure("no name to change in it");
    return walk.result(std::move(name));
}

Resolved openFolder(const std::string& path) {
    Walk walk(path);
    walk.walk(0);
    return walk.result();
}

Resolved openFile(const std::string& path, int flags) {
    Walk walk(path);
    if (walk.pending().empty())
        return walk.failure("not a file");
    Fd file;
    if (!walk.openLast(flags, file))
        return walk.result();
    Resolved r = walk.result();
    r.folder = std::move(file);
    return r;
}

std::optional<struct stat> statPath(const std::string& path, bool follow) {
    struct stat st;
    if (!guardsLinks() || components(path).empty()) {
        if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
            return std::nullopt;
        return st;
    }
    if (follow) {
        Resolved file = openFile(path, O_PATH);
        if (!file || ::fstat(file.folder.get(), &st) != 0)
            return std::nullopt;
        return st;
    }
    Resolved at = resolveParent(path);
    if (!at || at.name == ".." || ::fstatat(at.folder.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

std::optional<std::string> readLink(const std::string& path) {
    char target[PATH_MAX];
    ssize_t n;
    if (!guardsLinks()) {
        n = ::readlink(path.c_str(), target, sizeof target);
    } else {
        Resolved at = resolveParent(path);
        if (!at)
            return std::nullopt;
        n = ::readlinkat(at.folder.get(), at.name.c_str(), target, sizeof target);
    }
    if (n < 0 || static_cast<size_t>(n) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<size_t>(n));
}

Resolved openExistingPart(const std::string& path) {
    Walk walk(path);
    if (!walk.walk(0, true))
        return walk.result();
    std::string rest;
    for (const auto& name : walk.pending())
        rest += (rest.empty() ? "" : "/") + name;
    return walk.result(std::move(rest));
}

bool refusesHardLink(int fd) {
    struct stat st;
    if (!guardsLinks())
        return false;
    return ::fstat(fd, &st) != 0 || (!S_ISDIR(st.st_mode) && st.st_nlink > 1);
}

} // namespace tarnhold::safepath
