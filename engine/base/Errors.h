#pragma once
// The program's errors: exceptions that carry a message and the call trace captured where they were
// raised, so that "printed with its trace" can show where a failure came from.

#include <exception>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace tarnhold {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);
    // An error that carries another one (its description and trace are printed after this one's).
    Error(const std::string& message, const std::exception& cause);
    virtual const char* kind() const noexcept { return "Error"; }
    const std::string& trace() const noexcept { return trace_; }
    const std::string& cause() const noexcept { return cause_; }

private:
    std::string trace_;
    std::string cause_;
};

// Input and output failures: files, pipes, streams, the step list.
class IoError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "IoError"; }
};

// A change or a read refused because what its path names could not be trusted: a link that others
// could have planted (engine/base/SafePath.h), a file with other hard links, or a copy source that
// is not a regular file; nothing was changed.
class UnsafePathError : public IoError {
public:
    using IoError::IoError;
    const char* kind() const noexcept override { return "UnsafePathError"; }
};

// A request that the object cannot serve at all (for example waiting for a privileged process).
class InvalidArgumentError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "InvalidArgumentError"; }
};

// "Kind: message", then the trace and any carried cause, one frame a line.
std::string describe(const std::exception& e);
void printTrace(const std::exception& e);
void printTrace(const std::exception& e, std::ostream& out);
// Prints the exception in flight (inside a catch block), whatever its type.
void printCurrentException();

} // namespace tarnhold
