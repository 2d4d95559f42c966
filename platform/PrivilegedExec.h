#pragma once
// Administrator rights for the installer and the privileged start of a program with them.
// Rights are obtained at most once per process and kept until it ends. Nothing here raises or prints.

#include "compat/Authorization.h"
#include "engine/base/Process.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnhold {

class PrivilegedExec {
public:
    PrivilegedExec() = delete;

    // True when the rights are held (asking the user for them when they were not obtained before).
    static bool authenticate();
    // Starts command[0] with the arguments command[1..] as administrator; none when that failed.
    static std::unique_ptr<Process> exec(const std::vector<std::string>& command);

private:
    static bool authenticateImpl();
    // On success both elements of pair hold the channel's descriptor (read, write); untouched otherwise.
    static bool execImpl(const std::vector<std::string>& command, int pair[2]);

    // Process-wide; no lock: requests come from the event thread, starts later from the worker.
    static bool authorized;
    static compat::AuthorizationRef authorizationRef;
};

} // namespace tarnhold
