#pragma once
/* What the per-entry tools (our chown and chmod, plain C built static against musl) share: the start
 * that keeps their memory out of core files and debuggers, and the handle through which a root tool
 * looks at an entry and changes it. */

#include <errno.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

/* First thing in main: a root tool's memory is nobody else's to read. Then the one option both take,
 * "-h" (a link named is changed itself); gives the index of the first argument after it. */
static inline int perEntryStart(int argc, char** argv, bool* noFollow) {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    *noFollow = argc > 1 && strcmp(argv[1], "-h") == 0;
    return *noFollow ? 2 : 1;
}

/* A non-folder with more than one hard link is not a root tool's to change: its other names may lie
 * anywhere, and the change would reach them too. True, after a message naming path, for such a one. */
static inline bool hardLinked(const char* tool, const char* path, const struct stat* st) {
    if (S_ISDIR(st->st_mode) || st->st_nlink <= 1)
        return false;
    fprintf(stderr, "%s: refusing to change '%s': it has %lu hard links\n", tool, path,
            (unsigned long)st->st_nlink);
    return true;
}

/* As root, path is opened once (without following a link it ends in when noFollow) and the tool
 * checks and changes what that handle holds, so that nothing put under the name in between takes the
 * change. Gives the handle and its status in st, or -1 after a message on the error output when the
 * path cannot be looked at or is hard-linked. */
static inline int openEntry(const char* tool, const char* path, bool noFollow, struct stat* st) {
    /* openat: musl's open follows O_CLOEXEC with an fcntl for kernels that predate it. */
    int fd = openat(AT_FDCWD, path, O_PATH | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0 || fstat(fd, st) != 0) {
        fprintf(stderr, "%s: cannot access '%s': %s\n", tool, path, strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (hardLinked(tool, path, st)) {
        close(fd);
        return -1;
    }
    return fd;
}
