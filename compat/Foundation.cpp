#include "compat/Foundation.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace compat {

namespace {

thread_local NSAutoreleasePool* innermostPool = nullptr;

bool isValidUtf8(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length;
        char32_t codePoint;
        char32_t smallest;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, codePoint = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, codePoint = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, codePoint = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// RFC 3986 pchar plus "/": what a URL path may hold as it is.
bool allowedInPath(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    for (char allowed : std::string_view("-._~!$&'()*+,;=:@/"))
        if (c == static_cast<unsigned char>(allowed))
            return true;
    return false;
}

std::string percentEncodePath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (char byte : path) {
        auto c = static_cast<unsigned char>(byte);
        if (allowedInPath(c)) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::optional<std::string> currentFolder() {
    std::string buffer(256, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

} // namespace

void NSObject::autorelease() {
    if (innermostPool)
        innermostPool->objects_.push_back(this);
}

NSAutoreleasePool* NSAutoreleasePool::alloc() {
    return new NSAutoreleasePool();
}

NSAutoreleasePool* NSAutoreleasePool::init() {
    outer_ = innermostPool;
    innermostPool = this;
    return this;
}

void NSAutoreleasePool::release() {
    delete this;
}

NSAutoreleasePool::~NSAutoreleasePool() {
    bool inChain = false;
    for (NSAutoreleasePool* pool = innermostPool; pool && !inChain; pool = pool->outer_)
        inChain = pool == this;
    if (inChain) {
        while (innermostPool != this)
            innermostPool->release();
        innermostPool = outer_;
    }
    for (NSObject* object : objects_)
        delete object;
}

NSString* NSString::stringWithUTF8String(const char* bytes) {
    if (!bytes)
        return nullptr;
    std::string text(bytes);
    if (!isValidUtf8(text))
        return nullptr;
    auto* string = new NSString(std::move(text));
    string->autorelease();
    return string;
}

NSURL* NSURL::fileURLWithPath(const NSString* path) {
    if (!path)
        return nullptr;
    std::string absolute = path->UTF8String();
    if (absolute.empty() || absolute.front() != '/') {
        auto folder = currentFolder();
        if (!folder)
            return nullptr;
        absolute = (folder->back() == '/' ? *folder : *folder + "/") + absolute;
    }
    struct stat info;
    if (absolute.back() != '/' && ::stat(absolute.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        absolute += '/';
    auto* url = new NSURL("file://" + percentEncodePath(absolute));
    url->autorelease();
    return url;
}

} // namespace compat
