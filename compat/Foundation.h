#pragma once
// The few Foundation classes the unregistration tool uses: an autorelease pool, UTF-8 strings and
// file URLs. Objects made by the class methods belong to the innermost pool of the calling thread
// and are freed when it is released. As with messages to nil, a null argument gives a null result.
#include <string>
#include <vector>

namespace compat {

class NSObject {
public:
    virtual ~NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

protected:
    NSObject() = default;
    // Hands the object to the innermost pool; with no pool in place it is never freed.
    void autorelease();
};

class NSAutoreleasePool : public NSObject {
public:
    static NSAutoreleasePool* alloc();
    // Makes this the innermost pool of the thread.
    NSAutoreleasePool* init();
    // Frees every object handed to the pool (and any pool still inside it), then the pool itself.
    void release();
    ~NSAutoreleasePool() override;

private:
    friend class NSObject;
    NSAutoreleasePool() = default;
    std::vector<NSObject*> objects_;
    NSAutoreleasePool* outer_ = nullptr;
};

class NSString : public NSObject {
public:
    // The string of the NUL-terminated bytes, or null when they are not valid UTF-8.
    static NSString* stringWithUTF8String(const char* bytes);
    const char* UTF8String() const { return text_.c_str(); }

private:
    explicit NSString(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

class NSURL : public NSObject {
public:
    // A "file://" URL for path: a relative path is taken from the current folder, characters outside
    // those a URL path allows are percent-encoded, and a path that names a folder (or ends in "/")
    // ends in "/". Null when path is null or the current folder is needed but unknown.
    static NSURL* fileURLWithPath(const NSString* path);
    const std::string& absoluteString() const { return text_; }

private:
    explicit NSURL(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

} // namespace compat
