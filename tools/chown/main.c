/* chown [-h] owner path...: the system's chown for the owner texts that the installer's steps give,
 * at the cost of little more than one exec. owner is user, user:group, user: (the user's login
 * group) or :group, each a name or a number; names are looked up in /etc/passwd and /etc/group.
 * Whatever this does not settle itself (a name those files do not hold, which may come from another
 * source of the system's user database, options, the old "user.group" form, or an invalid text) is
 * handed on unchanged to the system's chown, so the effect and the messages are always its own.
 * With -h a symbolic link is changed itself, never what it points to.
 *
 * The helper runs this once per unpacked entry, so it is plain C built static against musl. */

#define _GNU_SOURCE
#include "compat/SystemPaths.h"
#include "tools/PerEntry.h"

#include <errno.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define UNCHANGED ((unsigned)-1)

/* The fields after the name (NUL-terminated) of the line of a colon-separated database file whose
 * first field is name; NULL when no line has it or the file cannot be read. They stay valid until
 * the next call. */
static const char* findEntry(const char* file, const char* name, size_t nameLength) {
    int fd = openat(AT_FDCWD, file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    static char buffer[64 * 1024];
    size_t kept = 0;
    for (;;) {
        ssize_t n = read(fd, buffer + kept, sizeof buffer - 1 - kept);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        size_t end = kept + (size_t)n;
        if (n == 0 && end == 0)
            break;
        if (n == 0)
            buffer[end++] = '\n'; /* the last line without its newline */
        size_t start = 0;
        for (size_t i = 0; i < end; ++i) {
            if (buffer[i] != '\n')
                continue;
            char* line = buffer + start;
            size_t length = i - start;
            start = i + 1;
            if (length > nameLength && line[nameLength] == ':' && memcmp(line, name, nameLength) == 0) {
                line[length] = 0;
                close(fd);
                return line + nameLength + 1;
            }
        }
        if (n == 0)
            break;
        kept = end - start;
        if (kept == sizeof buffer - 1)
            kept = 0; /* a line longer than any entry: not one */
        memmove(buffer, buffer + start, kept);
    }
    close(fd);
    return NULL;
}

/* A decimal id with an optional "+", below the unchanged marker; false otherwise. */
static bool parseNumber(const char* text, size_t length, unsigned* id) {
    size_t i = text[0] == '+' ? 1 : 0;
    if (i == length)
        return false;
    unsigned long long value = 0;
    for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (unsigned)(text[i] - '0');
        if (value >= UNCHANGED)
            return false;
    }
    *id = (unsigned)value;
    return true;
}

static size_t fieldLength(const char* field) {
    const char* end = strchr(field, ':');
    return end ? (size_t)(end - field) : strlen(field);
}

/* The third and fourth fields after the name (password:uid:gid:...), as numbers. */
static bool idsAfterName(const char* fields, unsigned* first, unsigned* second) {
    const char* a = strchr(fields, ':');
    if (!a || !parseNumber(a + 1, fieldLength(a + 1), first))
        return false;
    if (!second)
        return true;
    const char* b = strchr(a + 1, ':');
    return b && parseNumber(b + 1, fieldLength(b + 1), second);
}

/* A name is looked up first, as the system's chown does; a text no entry has may be a number. */
static bool resolve(const char* file, const char* text, size_t length, unsigned* id, unsigned* loginGroup) {
    if (length == 0 || text[0] == '+' || text[0] == '-')
        return parseNumber(text, length, id) && !loginGroup;
    const char* fields = findEntry(file, text, length);
    if (fields)
        return idsAfterName(fields, id, loginGroup);
    return !loginGroup && parseNumber(text, length, id);
}

static bool parseOwner(const char* spec, unsigned* uid, unsigned* gid) {
    *uid = *gid = UNCHANGED;
    const char* colon = strchr(spec, ':');
    size_t userLength = colon ? (size_t)(colon - spec) : strlen(spec);
    if (!colon && strchr(spec, '.'))
        return false; /* the old separator: the system's tool decides what it means */
    if (userLength > 0) {
        bool wantsLoginGroup = colon && colon[1] == 0;
        if (!resolve("/etc/passwd", spec, userLength, uid, wantsLoginGroup ? gid : NULL))
            return false;
    }
    if (colon && colon[1] != 0)
        return resolve("/etc/group", colon + 1, strlen(colon + 1), gid, NULL);
    return true;
}

/* As root, before the system's tool acts on the paths by name: a hard-linked non-folder among them
 * refuses the whole command. That tool acts by name, so this catches a second name made before the
 * command, not one made while it runs. What cannot be looked at is the system tool's to report. */
static bool mayHandOn(char** paths, int count, bool noFollow) {
    bool fine = true;
    for (int p = 0; p < count; ++p) {
        struct stat st;
        if ((noFollow ? lstat : stat)(paths[p], &st) == 0 && hardLinked("chown", paths[p], &st))
            fine = false;
    }
    return fine;
}

static int changeAsRoot(const char* path, unsigned uid, unsigned gid, bool noFollow) {
    struct stat st;
    int fd = openEntry("chown", path, noFollow, &st);
    if (fd < 0)
        return 1;
    int status = 0;
    if (fchownat(fd, "", uid, gid, AT_EMPTY_PATH) != 0) {
        fprintf(stderr, "chown: changing ownership of '%s': %s\n", path, strerror(errno));
        status = 1;
    }
    close(fd);
    return status;
}

int main(int argc, char** argv) {
    bool noFollow;
    int i = perEntryStart(argc, argv, &noFollow);
    bool plain = argc - i >= 2 && argv[i][0] != '-';
    for (int p = i + 1; plain && p < argc; ++p)
        plain = argv[p][0] != '-';
    unsigned uid = 0, gid = 0;
    bool root = geteuid() == 0;
    if (!plain || !parseOwner(argv[i], &uid, &gid)) {
        if (root && plain && !mayHandOn(argv + i + 1, argc - i - 1, noFollow))
            return 1;
        argv[0] = (char*)TARNHOLD_SYSTEM_CHOWN;
        execv(argv[0], argv);
        fprintf(stderr, "chown: cannot run %s: %s\n", argv[0], strerror(errno));
        return 1;
    }
    int status = 0;
    for (++i; i < argc; ++i) {
        if (root) {
            status |= changeAsRoot(argv[i], uid, gid, noFollow);
        } else if (fchownat(AT_FDCWD, argv[i], uid, gid, noFollow ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
            fprintf(stderr, "chown: changing ownership of '%s': %s\n", argv[i], strerror(errno));
            status = 1;
        }
    }
    return status;
}
