#pragma once
// Path questions that more than one step asks before it decides on escalation.

#include <string>

namespace tarnhold {

// The path itself when it exists, else the first of its parents that exists ("/" at the latest;
// the current folder for a relative path whose parents are all missing).
std::string nearestExistingAncestor(const std::string& path);

} // namespace tarnhold
