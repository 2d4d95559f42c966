#pragma once
// The one path resolution for every change to the disk, and for what a helper reads. A helper with
// rights the user lacks (root) works in folders that other users can write, so a path is walked
// from "/" one component at a time without following links, and a link is followed only while
// every folder passed so far, and the one holding the link, can be written by root alone (the
// system's own links, such as "/Volumes" entries, keep working). Once the walk has passed a folder
// that anyone else can write, no link below it is followed, whoever made it: that user may have
// moved a folder of root's, links and all, to where the walk goes. What a change then acts on is a
// pinned handle, so renaming or swapping a folder on the way afterwards cannot redirect it. A
// process without such rights follows links as the system does: it could do nothing through them
// that its user could not do anyway.
// No dependencies beyond the C library, so that our tools can use it too.

#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tarnhold::safepath {

// An open descriptor, closed when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and answers what close answers: a late write error (a full disk) shows there.
    int close();

private:
    int fd_ = -1;
};

// A pinned folder and, for a parent resolution, the one name in it that the change is about. On
// failure the folder is invalid and error names the path and why (never empty); unsafe tells a link
// that was not followed from a path that is simply missing or not a folder.
struct Resolved {
    Fd folder;
    std::string name;
    std::string error;
    bool unsafe = false;
    explicit operator bool() const { return error.empty(); }
};

// Whether links are followed only below folders that root alone can write (true for a process
// whose effective user is root). Decided once per process. "Root alone": owned by root, no write
// bit for group or others, and no access ACL entry that lets anyone else write (an ACL that cannot
// be read counts as letting others write).
bool guardsLinks();

// The folder holding the path's last component, pinned, and that component. The component itself
// is not looked at (it may be missing, or a link that the change must not follow). The path is
// made absolute against the current folder; "." components are skipped, ".." goes to the parent of
// the folder reached so far. A path without a last component ("/") is an error.
Resolved resolveParent(const std::string& path);

// The folder the path names, pinned, links in it followed as resolveParent follows them (the last
// component included). An error when it is missing or not a folder.
Resolved openFolder(const std::string& path);

// The file the path names, opened with flags (O_NOFOLLOW is added), links on the way and at the end
// followed as resolveParent follows them; the open file is in `folder`. For reading what the path
// names without reading through a link that another user could have made.
Resolved openFile(const std::string& path, int flags);

// What stat (follow: a link at the end followed as openFile follows it) or lstat answers for the
// path, reached through the same walk: empty when it is missing or lies behind a link that the walk
// does not follow. For a check after a change, which must see what the change acted on.
std::optional<struct stat> statPath(const std::string& path, bool follow);

// The target of the link at the path, its folder reached through the same walk; empty when the path
// is not a link or cannot be reached.
std::optional<std::string> readLink(const std::string& path);

// The deepest existing folder on the path, pinned, and the rest of the path below it (components
// joined with "/", empty when the whole path exists). For creating a folder with its parents.
Resolved openExistingPart(const std::string& path);

// Whether a change as root must leave the open file alone because it has other names: a non-folder
// with more than one hard link, which may be a file of root's that another user linked into a
// folder of theirs. Always false for a process that follows links as the system does.
bool refusesHardLink(int fd);

// The names of a path in order, empty and "." ones left out ("/a//./b" and "a/b/" give a, b).
std::vector<std::string> components(const std::string& path);

// The names of a path that must stay below the folder it is taken in (a zip entry's name): none for
// an absolute path, one with a ".." component, or one that leaves no name at all.
std::optional<std::vector<std::string>> componentsBelow(const std::string& path);

// A name that a command may take as a path below its working folder: "./" + name, so that no name
// is read as an option.
std::string commandName(const std::string& name);

} // namespace tarnhold::safepath
