#pragma once
// Administrator rights for the installer and the privileged start of a program with them.
// Rights are obtained at most once per process and kept until it ends. Nothing here raises or prints.

#include "engine/base/Process.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnhold {

class PrivilegedExec {
public:
    // True when the rights are held (asking the user for them when they were not obtained before).
    static bool authenticate();
    // Starts command[0] with the arguments command[1..] as administrator; none when that failed.
    static std::unique_ptr<Process> exec(const std::vector<std::string>& command);
};

} // namespace tarnhold
