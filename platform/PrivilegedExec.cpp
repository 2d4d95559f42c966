#include "platform/PrivilegedExec.h"

namespace tarnhold {

// Placeholder until the authorization layer lands: no rights, no privileged start.
bool PrivilegedExec::authenticate() { return false; }

std::unique_ptr<Process> PrivilegedExec::exec(const std::vector<std::string>&) { return nullptr; }

} // namespace tarnhold
