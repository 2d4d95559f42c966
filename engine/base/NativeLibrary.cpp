#include "engine/base/NativeLibrary.h"

#include "engine/base/Errors.h"

namespace tarnhold {

void loadLibrary(const std::string& name) {
    if (name != NATIVE_LIBRARY)
        throw IoError("no library " + name + " is built into this program");
}

} // namespace tarnhold
