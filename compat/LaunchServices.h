#pragma once
// The Launch Services call of the unregistration tool. Linux keeps no Launch Services database, so
// nothing is ever registered and there is nothing to remove.
#include <cstdint>

#include "compat/Foundation.h"

namespace compat {

using OSStatus = int32_t;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus kLSNotRegisteredErr = -10819;

// Removes the item at url from the database: paramErr without a URL, kLSNotRegisteredErr otherwise.
OSStatus _LSUnregisterURL(const NSURL* url);

} // namespace compat
