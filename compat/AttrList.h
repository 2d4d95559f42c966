#pragma once
// getattrlist and setattrlist of the original platform, for the two attributes the installer uses:
// the object type and the 32 bytes of Finder information. On Linux the type comes from stat and the
// Finder information lives in the extended attribute kFinderInfoXattr (absent reads as 32 zero bytes).
#include <cstddef>
#include <cstdint>

namespace compat {

using attrgroup_t = uint32_t;
using fsobj_type_t = uint32_t;

struct attrlist {
    uint16_t bitmapcount; // ATTR_BIT_MAP_COUNT
    uint16_t reserved;    // 0
    attrgroup_t commonattr;
    attrgroup_t volattr;
    attrgroup_t dirattr;
    attrgroup_t fileattr;
    attrgroup_t forkattr;
};

inline constexpr uint16_t ATTR_BIT_MAP_COUNT = 5;
inline constexpr attrgroup_t ATTR_CMN_OBJTYPE = 0x00000008;
inline constexpr attrgroup_t ATTR_CMN_FNDRINFO = 0x00004000;

// Option: act on a symbolic link itself instead of the object it leads to.
inline constexpr unsigned long FSOPT_NOFOLLOW = 0x00000001;

// Object types as getattrlist reports them in ATTR_CMN_OBJTYPE.
enum : fsobj_type_t { VNON = 0, VREG, VDIR, VBLK, VCHR, VLNK, VSOCK, VFIFO, VBAD };

inline constexpr std::size_t kFinderInfoSize = 32;
inline constexpr const char* kFinderInfoXattr = "user.com.apple.FinderInfo";

// Fills attrBuf with a uint32 length (of everything written, itself included) followed by the
// requested common attributes in ascending bit order, each 4-byte aligned; a buffer too small for
// them gets as much as fits. Returns 0, or -1 with errno set (EINVAL for attributes not offered here).
int getattrlist(const char* path, attrlist* attrList, void* attrBuf, std::size_t attrBufSize,
                unsigned long options);

// attrBuf holds the requested attributes packed in ascending bit order, without a length field.
// Only ATTR_CMN_FNDRINFO can be set. Returns 0, or -1 with errno set.
int setattrlist(const char* path, attrlist* attrList, void* attrBuf, std::size_t attrBufSize,
                unsigned long options);

} // namespace compat
