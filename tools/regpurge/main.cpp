// regpurge path: removes the application bundle at path from the Launch Services database.
#include <cstdio>

#include "compat/Foundation.h"
#include "compat/LaunchServices.h"

using namespace compat;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("usage: regpurge path");
        return 1;
    }
    NSAutoreleasePool* pool = NSAutoreleasePool::alloc()->init();
    // Bytes that are not UTF-8 give no string and so no URL; the call then fails like any other.
    NSString* path = NSString::stringWithUTF8String(argv[1]);
    NSURL* url = NSURL::fileURLWithPath(path);
    // The installer never looks at our status, and a bundle that was never registered is no fault.
    _LSUnregisterURL(url);
    pool->release();
    return 0;
}
