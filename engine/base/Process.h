#pragma once
// A started program, whichever way it was started: an ordinary child process (engine/runner) or
// one started with administrator rights (platform/AuthProcess).

#include "engine/base/Streams.h"

#include <string>

namespace tarnhold {

class Process {
public:
    virtual ~Process() = default;
    virtual OutputStream& outputStream() = 0; // to the program's standard input
    virtual InputStream& inputStream() = 0;   // from its standard output
    virtual InputStream& errorStream() = 0;   // from its error output
    // Waits for the program to end; its exit status (128 + signal number when a signal ended it).
    virtual int waitForExit() = 0;
    virtual void destroy() = 0;
    virtual std::string toString() const = 0;
};

} // namespace tarnhold
