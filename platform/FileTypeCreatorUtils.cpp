#include "platform/FileTypeCreatorUtils.h"

#include "compat/AttrList.h"

#include <cstring>

namespace tarnhold {

namespace {

constexpr std::size_t kAttrBufferSize = 40;
constexpr std::size_t kObjTypeOffset = 4;
constexpr std::size_t kFinderInfoOffset = 8;
constexpr std::size_t kFinderInfoSize = 32;

using AttrBuffer = std::array<unsigned char, kAttrBufferSize>;

compat::attrlist request(compat::attrgroup_t common) {
    compat::attrlist list{};
    list.bitmapcount = compat::ATTR_BIT_MAP_COUNT;
    list.commonattr = common;
    return list;
}

// True when path names a regular file (links followed) and buffer holds its Finder information.
bool readFinderInfo(const std::string& path, AttrBuffer& buffer) {
    compat::attrlist list = request(compat::ATTR_CMN_OBJTYPE | compat::ATTR_CMN_FNDRINFO);
    if (compat::getattrlist(path.c_str(), &list, buffer.data(), buffer.size(), 0) != 0)
        return false;
    compat::fsobj_type_t type;
    std::memcpy(&type, buffer.data() + kObjTypeOffset, sizeof type);
    return type == compat::VREG;
}

int32_t readCode(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
}

void writeCode(unsigned char* p, int32_t code) {
    const auto u = static_cast<uint32_t>(code);
    p[0] = static_cast<unsigned char>(u >> 24);
    p[1] = static_cast<unsigned char>(u >> 16);
    p[2] = static_cast<unsigned char>(u >> 8);
    p[3] = static_cast<unsigned char>(u);
}

} // namespace

std::optional<CodePair> FileTypeCreatorUtils::getFileTypeAndCreator(const std::string& path) {
    AttrBuffer buffer{};
    if (!readFinderInfo(path, buffer))
        return std::nullopt;
    const unsigned char* info = buffer.data() + kFinderInfoOffset;
    return CodePair{readCode(info), readCode(info + 4)};
}

void FileTypeCreatorUtils::setFileTypeAndCreator(const std::string& path, const CodePair& codes) {
    const int32_t type = codes[0];
    const int32_t creator = codes[1];
    AttrBuffer buffer{};
    if (!readFinderInfo(path, buffer))
        return;
    unsigned char* info = buffer.data() + kFinderInfoOffset;
    writeCode(info, type);
    writeCode(info + 4, creator);
    compat::attrlist list = request(compat::ATTR_CMN_FNDRINFO);
    // A failure (read-only volume, no extended attributes) leaves the file as it was, silently.
    (void)compat::setattrlist(path.c_str(), &list, info, kFinderInfoSize, 0);
}

} // namespace tarnhold
