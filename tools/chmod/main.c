/* chmod [-h] mode path...: sets the permission mode of each path, and accepts exactly the mode texts
 * GNU chmod accepts: octal ("755", "=644", "-6000") or symbolic clauses ("u+x", "go-w", "u=rwx,g=rx",
 * "+X", "a=u-w", with the umask applied where no user class is named). An invalid mode fails with a
 * message, changing nothing. With -h a symbolic link is changed itself rather than what it points to;
 * Linux links have no mode of their own, so a link is left as it is. GNU chmod has no such option: it
 * always follows a link named on its command line.
 *
 * The helper runs this once per unpacked entry, so it is plain C built static against musl: its start
 * is little more than the exec. */

#define _GNU_SOURCE
#include "compat/SystemPaths.h"
#include "tools/PerEntry.h"

#include <errno.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_fchmodat2
#define SYS_fchmodat2 452
#endif

enum { kAll = 07777, kSetIds = S_ISUID | S_ISGID };

/* One action of a clause: op and what follows it, for the classes named before it. */
struct Action {
    char op;        /* '+', '-' or '=' */
    mode_t classes; /* the bits of the named classes; 0 when none was named (the umask applies) */
    mode_t bits;    /* r, w, x, s, t asked for, or an octal value */
    bool ifAnyX;    /* X: execute only for a folder or where some execute bit is already set */
    char copyFrom;  /* 'u', 'g' or 'o': the bits that class has now, or 0 */
    bool octal;
    bool keepFolderSetIds; /* a folder's set-id bits that the action does not name stay as they are */
};

/* Every action takes at least one character of the mode. */
enum { kMaxActions = 4096 };

struct Mode {
    struct Action actions[kMaxActions];
    int count;
};

static mode_t classBits(char who) {
    switch (who) {
    case 'u':
        return S_ISUID | S_IRWXU;
    case 'g':
        return S_ISGID | S_IRWXG;
    case 'o':
        return S_ISVTX | S_IRWXO;
    default:
        return kAll;
    }
}

/* Octal digits from *p: the value, or -1 past 07777. *digits counts what was read. */
static long readOctal(const char** p, int* digits) {
    long value = 0;
    *digits = 0;
    for (; **p >= '0' && **p <= '7'; ++*p, ++*digits) {
        value = value * 8 + (**p - '0');
        if (value > kAll)
            return -1;
    }
    return value;
}

static bool add(struct Mode* mode, struct Action action) {
    if (mode->count == kMaxActions)
        return false;
    mode->actions[mode->count++] = action;
    return true;
}

static bool parse(const char* text, struct Mode* mode) {
    const char* p = text;
    int digits = 0;
    if (*p >= '0' && *p <= '7') {
        long value = readOctal(&p, &digits);
        if (value < 0 || *p != 0)
            return false;
        /* Up to four digits leave a folder's set-id bits alone unless they are set; five or more
         * give the mode exactly. */
        return add(mode, (struct Action){'=', 0, (mode_t)value, false, 0, true, digits < 5});
    }
    for (;;) {
        mode_t classes = 0;
        for (; *p == 'u' || *p == 'g' || *p == 'o' || *p == 'a'; ++p)
            classes |= classBits(*p);
        if (*p != '+' && *p != '-' && *p != '=')
            return false;
        while (*p == '+' || *p == '-' || *p == '=') {
            struct Action action = {*p++, classes, 0, false, 0, false, true};
            if (*p >= '0' && *p <= '7') {
                long value = readOctal(&p, &digits);
                /* An octal value takes no class and ends its clause. */
                if (value < 0 || classes != 0 || (*p != 0 && *p != ','))
                    return false;
                action.bits = (mode_t)value;
                action.octal = true;
                action.keepFolderSetIds = false;
            } else if (*p == 'u' || *p == 'g' || *p == 'o') {
                action.copyFrom = *p++;
            } else {
                for (;; ++p) {
                    if (*p == 'r')
                        action.bits |= S_IRUSR | S_IRGRP | S_IROTH;
                    else if (*p == 'w')
                        action.bits |= S_IWUSR | S_IWGRP | S_IWOTH;
                    else if (*p == 'x')
                        action.bits |= S_IXUSR | S_IXGRP | S_IXOTH;
                    else if (*p == 'X')
                        action.ifAnyX = true;
                    else if (*p == 's')
                        action.bits |= kSetIds;
                    else if (*p == 't')
                        action.bits |= S_ISVTX;
                    else
                        break;
                }
                if (action.bits & kSetIds)
                    action.keepFolderSetIds = false;
            }
            if (!add(mode, action))
                return false;
        }
        if (*p == 0)
            return true;
        if (*p++ != ',')
            return false;
    }
}

static mode_t currentUmask(void) {
    static mode_t mask = (mode_t)-1;
    if (mask == (mode_t)-1) {
        mask = umask(0);
        umask(mask);
    }
    return mask;
}

static mode_t apply(const struct Mode* mode, mode_t old, bool folder) {
    mode_t result = old & kAll;
    for (int i = 0; i < mode->count; ++i) {
        const struct Action* a = &mode->actions[i];
        mode_t value = a->bits;
        if (a->copyFrom) {
            int shift = a->copyFrom == 'u' ? 6 : a->copyFrom == 'g' ? 3 : 0;
            mode_t rwx = (result >> shift) & 7;
            value = (rwx << 6) | (rwx << 3) | rwx;
        }
        if (a->ifAnyX && (folder || (result & (S_IXUSR | S_IXGRP | S_IXOTH))))
            value |= S_IXUSR | S_IXGRP | S_IXOTH;
        mode_t kept = folder && a->keepFolderSetIds ? kSetIds & ~(a->octal ? value : 0) : 0;
        if (!a->octal)
            value &= a->classes ? a->classes : ~currentUmask();
        value &= ~kept;
        if (a->op == '+') {
            result |= value;
        } else if (a->op == '-') {
            result &= ~value;
        } else {
            mode_t cleared = (a->classes && !a->octal ? a->classes : kAll) & ~kept;
            result = (result & ~cleared) | value;
        }
    }
    return result;
}

static int failed(const char* path) {
    fprintf(stderr, "chmod: %s: %s\n", path, strerror(errno));
    return 1;
}

/* The mode of what the handle fd holds: by the handle itself where the kernel can (fchmodat2, Linux
 * 6.6), else by its name in the open-file folder, whose first look-up in a new process costs about a
 * tenth of the whole start. */
static int changeOpened(int fd, const char* path, const struct Mode* mode, const struct stat* st) {
    mode_t value = apply(mode, st->st_mode, S_ISDIR(st->st_mode));
    int status = 0;
    if (syscall(SYS_fchmodat2, fd, "", value, AT_EMPTY_PATH) != 0) {
        char opened[64];
        snprintf(opened, sizeof opened, "%s/%d", TARNHOLD_OPEN_FILE_FOLDER, fd);
        status = chmod(opened, value) != 0 ? failed(path) : 0;
    }
    close(fd);
    return status;
}

static int change(const char* path, const struct Mode* mode, bool noFollow) {
    struct stat st;
    if (geteuid() == 0) {
        int fd = openEntry("chmod", path, noFollow, &st);
        if (fd < 0)
            return 1;
        if (S_ISLNK(st.st_mode)) {
            close(fd);
            return 0;
        }
        return changeOpened(fd, path, mode, &st);
    }
    if (!noFollow) {
        if (stat(path, &st) != 0 || chmod(path, apply(mode, st.st_mode, S_ISDIR(st.st_mode))) != 0)
            return failed(path);
        return 0;
    }
    /* Looking at the path and then changing it by name would let a link put there in between take
     * the change: the path is opened once, without following a link, and changed through that. */
    int fd = openat(AT_FDCWD, path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0)
        return failed(path);
    if (S_ISLNK(st.st_mode)) {
        close(fd);
        return 0;
    }
    return changeOpened(fd, path, mode, &st);
}

int main(int argc, char** argv) {
    bool noFollow;
    int i = perEntryStart(argc, argv, &noFollow);
    if (argc - i < 2) {
        fprintf(stderr, "usage: chmod [-h] mode path...\n");
        return 2;
    }
    static struct Mode mode;
    if (!parse(argv[i], &mode)) {
        fprintf(stderr, "chmod: invalid mode: %s\n", argv[i]);
        return 1;
    }
    int status = 0;
    for (++i; i < argc; ++i)
        status |= change(argv[i], &mode, noFollow);
    return status;
}
