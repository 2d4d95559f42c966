#include "compat/AttrList.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace compat {

namespace {

constexpr attrgroup_t kReadable = ATTR_CMN_OBJTYPE | ATTR_CMN_FNDRINFO;
constexpr attrgroup_t kWritable = ATTR_CMN_FNDRINFO;

bool validRequest(const attrlist* list, attrgroup_t allowed) {
    return list && list->bitmapcount == ATTR_BIT_MAP_COUNT && (list->commonattr & ~allowed) == 0 &&
           list->volattr == 0 && list->dirattr == 0 && list->fileattr == 0 && list->forkattr == 0;
}

fsobj_type_t objectType(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return VREG;
    case S_IFDIR:
        return VDIR;
    case S_IFBLK:
        return VBLK;
    case S_IFCHR:
        return VCHR;
    case S_IFLNK:
        return VLNK;
    case S_IFSOCK:
        return VSOCK;
    case S_IFIFO:
        return VFIFO;
    default:
        return VBAD;
    }
}

// A file system without extended attributes has no Finder information to keep, so it reads as
// zeros, as a file whose information was never set.
bool loadFinderInfo(const char* path, bool follow, unsigned char (&info)[kFinderInfoSize]) {
    std::memset(info, 0, sizeof info);
    ssize_t n = follow ? ::getxattr(path, kFinderInfoXattr, info, sizeof info)
                       : ::lgetxattr(path, kFinderInfoXattr, info, sizeof info);
    if (n >= 0)
        return true;
    if (errno == ENODATA || errno == ENOTSUP)
        return true;
    return false; // ERANGE (a value longer than 32 bytes is not ours) and access errors
}

} // namespace

int getattrlist(const char* path, attrlist* attrList, void* attrBuf, std::size_t attrBufSize,
                unsigned long options) {
    if (!path || !attrBuf || attrBufSize < sizeof(uint32_t) || !validRequest(attrList, kReadable)) {
        errno = EINVAL;
        return -1;
    }
    const bool follow = (options & FSOPT_NOFOLLOW) == 0;
    struct stat st;
    if ((follow ? ::stat(path, &st) : ::lstat(path, &st)) != 0)
        return -1;

    unsigned char out[sizeof(uint32_t) + sizeof(fsobj_type_t) + kFinderInfoSize];
    std::size_t used = sizeof(uint32_t);
    if (attrList->commonattr & ATTR_CMN_OBJTYPE) {
        fsobj_type_t type = objectType(st.st_mode);
        std::memcpy(out + used, &type, sizeof type);
        used += sizeof type;
    }
    if (attrList->commonattr & ATTR_CMN_FNDRINFO) {
        unsigned char info[kFinderInfoSize];
        if (!loadFinderInfo(path, follow, info))
            return -1;
        std::memcpy(out + used, info, sizeof info);
        used += sizeof info;
    }
    const auto length = static_cast<uint32_t>(std::min(used, attrBufSize));
    std::memcpy(out, &length, sizeof length);
    std::memcpy(attrBuf, out, length);
    return 0;
}

int setattrlist(const char* path, attrlist* attrList, void* attrBuf, std::size_t attrBufSize,
                unsigned long options) {
    if (!path || !attrBuf || !validRequest(attrList, kWritable)) {
        errno = EINVAL;
        return -1;
    }
    if (attrList->commonattr == 0)
        return 0;
    if (attrBufSize < kFinderInfoSize) {
        errno = EINVAL;
        return -1;
    }
    const bool follow = (options & FSOPT_NOFOLLOW) == 0;
    return follow ? ::setxattr(path, kFinderInfoXattr, attrBuf, kFinderInfoSize, 0)
                  : ::lsetxattr(path, kFinderInfoXattr, attrBuf, kFinderInfoSize, 0);
}

} // namespace compat
