// chown [-h] owner path...: the system's chown for the owner texts that the installer's steps give,
// at the cost of little more than one exec. owner is user, user:group, user: (the user's login
// group) or :group, each a name or a number; names are looked up in /etc/passwd and /etc/group.
// Whatever this does not settle itself (a name those files do not hold, which may come from another
// source of the system's user database, options, the old "user.group" form, or an invalid text) is
// handed on unchanged to the system's chown, so the effect and the messages are always its own.
// With -h a symbolic link is changed itself, never what it points to.
//
// The helper runs this once per unpacked entry, so it is built static without the C++ run time.

#include "compat/SystemTools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr unsigned kUnchanged = static_cast<unsigned>(-1);

// Calls found(fields, count) for the line of a colon-separated database file whose first field is
// name; false when no line has it or the file cannot be read.
template <typename Found> bool findEntry(const char* file, const char* name, size_t nameLength, Found found) {
    int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    static char buffer[64 * 1024];
    size_t kept = 0;
    bool result = false;
    for (;;) {
        ssize_t n = ::read(fd, buffer + kept, sizeof buffer - 1 - kept);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        size_t end = kept + static_cast<size_t>(n);
        if (n == 0 && end == 0)
            break;
        if (n == 0)
            buffer[end++] = '\n'; // the last line without its newline
        size_t start = 0;
        for (size_t i = 0; i < end; ++i) {
            if (buffer[i] != '\n')
                continue;
            char* line = buffer + start;
            size_t length = i - start;
            start = i + 1;
            if (length > nameLength && line[nameLength] == ':' && std::memcmp(line, name, nameLength) == 0) {
                line[length] = 0;
                result = found(line + nameLength + 1);
                ::close(fd);
                return result;
            }
        }
        if (n == 0)
            break;
        kept = end - start;
        if (kept == sizeof buffer - 1)
            kept = 0; // a line longer than any entry: not one
        std::memmove(buffer, buffer + start, kept);
    }
    ::close(fd);
    return false;
}

// A decimal id with an optional "+", below the unchanged marker; false otherwise.
bool parseNumber(const char* text, size_t length, unsigned& id) {
    size_t i = text[0] == '+' ? 1 : 0;
    if (i == length)
        return false;
    unsigned long long value = 0;
    for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value >= kUnchanged)
            return false;
    }
    id = static_cast<unsigned>(value);
    return true;
}

// The third and fourth fields after the name (password:uid:gid:...), as numbers.
bool idsAfterName(const char* fields, unsigned* first, unsigned* second) {
    const char* p = std::strchr(fields, ':');
    if (!p)
        return false;
    const char* a = p + 1;
    const char* aEnd = std::strchr(a, ':');
    size_t aLength = aEnd ? static_cast<size_t>(aEnd - a) : std::strlen(a);
    if (!parseNumber(a, aLength, *first))
        return false;
    if (!second)
        return true;
    if (!aEnd)
        return false;
    const char* b = aEnd + 1;
    const char* bEnd = std::strchr(b, ':');
    return parseNumber(b, bEnd ? static_cast<size_t>(bEnd - b) : std::strlen(b), *second);
}

// A name is looked up first, as the system's chown does; a text no entry has may be a number.
bool resolve(const char* file, const char* text, size_t length, unsigned& id, unsigned* loginGroup) {
    if (length == 0 || text[0] == '+' || text[0] == '-')
        return parseNumber(text, length, id) && !loginGroup;
    if (findEntry(file, text, length,
                  [&](const char* fields) { return idsAfterName(fields, &id, loginGroup); }))
        return true;
    return !loginGroup && parseNumber(text, length, id);
}

bool parseOwner(const char* spec, unsigned& uid, unsigned& gid) {
    uid = gid = kUnchanged;
    const char* colon = std::strchr(spec, ':');
    size_t userLength = colon ? static_cast<size_t>(colon - spec) : std::strlen(spec);
    if (!colon && std::strchr(spec, '.'))
        return false; // the old separator: the system's tool decides what it means
    if (userLength > 0) {
        bool wantsLoginGroup = colon && colon[1] == 0;
        if (!resolve("/etc/passwd", spec, userLength, uid, wantsLoginGroup ? &gid : nullptr))
            return false;
    }
    if (colon && colon[1] != 0)
        return resolve("/etc/group", colon + 1, std::strlen(colon + 1), gid, nullptr);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    bool noFollow = false;
    if (i < argc && std::strcmp(argv[i], "-h") == 0) {
        noFollow = true;
        ++i;
    }
    unsigned uid = 0, gid = 0;
    bool settled = argc - i >= 2 && argv[i][0] != '-' && parseOwner(argv[i], uid, gid);
    for (int p = i + 1; settled && p < argc; ++p)
        settled = argv[p][0] != '-';
    if (!settled) {
        argv[0] = const_cast<char*>(compat::tools::kSystemChown);
        ::execv(argv[0], argv);
        std::fprintf(stderr, "chown: cannot run %s: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    int status = 0;
    for (++i; i < argc; ++i) {
        if (::fchownat(AT_FDCWD, argv[i], uid, gid, noFollow ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
            std::fprintf(stderr, "chown: changing ownership of '%s': %s\n", argv[i], std::strerror(errno));
            status = 1;
        }
    }
    return status;
}
