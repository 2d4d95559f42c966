#pragma once
// The platform services library. Its code is linked into the Installer executable, so "loading" it
// binds the executable's own code and opens no file. Free of Qt, so that the helper can use it.

#include <string>

namespace tarnhold {

inline constexpr const char* NATIVE_LIBRARY = "tarnholdinst";

// Binds the built-in library of that name; an IoError for a name that is not built in.
void loadLibrary(const std::string& name);

} // namespace tarnhold
