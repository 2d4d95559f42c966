// regpurge path: removes the application bundle at path from the Launch Services database.
#include <cstdio>
#include <sys/prctl.h>

#include "compat/Foundation.h"
#include "compat/LaunchServices.h"

using namespace compat;

int main(int argc, char** argv) {
    // Like every process of the installer: no other process of the user may take it over.
    ::prctl(PR_SET_DUMPABLE, 0);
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
