#pragma once

#include <string>

namespace tarnhold {

// A sound of the resource folder, played by its path.
struct SoundResource {
    std::string file;
};

} // namespace tarnhold
