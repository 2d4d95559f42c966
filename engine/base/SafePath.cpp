#include "engine/base/SafePath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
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

// Root and no one else: owned by root, writable neither by others nor by a group other than root's.
bool onlyRootWrites(int folder) {
    struct stat st;
    if (::fstat(folder, &st) != 0)
        return false;
    return st.st_uid == 0 && (st.st_mode & S_IWOTH) == 0 && ((st.st_mode & S_IWGRP) == 0 || st.st_gid == 0);
}

Fd openRoot() {
    return Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

class Walk {
public:
    explicit Walk(const std::string& path) : path_(path), current_(openRoot()) {
        appendComponents(pending_, absolutePath(path), false);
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
    bool step(const std::string& name) {
        const std::string at = shown_ + "/" + name;
        if (name == "..") {
            Fd up(::openat(current_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up.valid())
                return fail(at, errno);
            current_ = std::move(up);
            shown_ = at;
            return true;
        }
        Fd next(::openat(current_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.valid()) {
            current_ = std::move(next);
            shown_ = at;
            return true;
        }
        int err = errno;
        struct stat st;
        if (::fstatat(current_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            return fail(at, err);
        if (guardsLinks() && !onlyRootWrites(current_.get())) {
            error_ = path_ + ": a link in it was not followed: " + at;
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
            current_ = openRoot();
            shown_.clear();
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

Resolved openExistingPart(const std::string& path) {
    Walk walk(path);
    if (!walk.walk(0, true))
        return walk.result();
    std::string rest;
    for (const auto& name : walk.pending())
        rest += (rest.empty() ? "" : "/") + name;
    return walk.result(std::move(rest));
}

} // namespace tarnhold::safepath
