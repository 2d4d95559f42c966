#include "engine/steps/PathWalk.h"

#include "engine/base/Paths.h"

namespace tarnhold {

std::string nearestExistingAncestor(const std::string& path) {
    std::string current = path;
    while (!current.empty() && !paths::exists(current)) {
        if (current == "/")
            return current;
        current = paths::parent(current);
    }
    return current.empty() ? paths::absolute("") : current;
}

} // namespace tarnhold
