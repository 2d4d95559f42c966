#include "engine/extract/ZipEntryRecord.h"

#include "engine/base/Paths.h"

namespace tarnhold {

std::string ZipEntryRecord::file() const {
    return paths::withoutTrailingSlash(path);
}

} // namespace tarnhold
