#include "compat/LaunchServices.h"

namespace compat {

OSStatus _LSUnregisterURL(const NSURL* url) {
    return url ? kLSNotRegisteredErr : paramErr;
}

} // namespace compat
