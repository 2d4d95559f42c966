#include "engine/base/Errors.h"

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <typeinfo>

namespace tarnhold {

namespace {

std::string captureTrace() {
    void* frames[48];
    int n = ::backtrace(frames, 48);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n), &std::free);
    std::string out;
    // Frame 0 is captureTrace, 1 the Error constructor.
    for (int i = 2; i < n; ++i) {
        out += "    at ";
        out += symbols ? symbols.get()[i] : "?";
        out += '\n';
    }
    return out;
}

std::string typeName(const std::exception& e) {
    int status = 0;
    const char* mangled = typeid(e).name();
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? name.get() : mangled;
}

} // namespace

Error::Error(const std::string& message) : std::runtime_error(message), trace_(captureTrace()) {}

Error::Error(const std::string& message, const std::exception& cause)
    : std::runtime_error(message), trace_(captureTrace()), cause_(describe(cause)) {}

std::string describe(const std::exception& e) {
    std::ostringstream out;
    if (auto* err = dynamic_cast<const Error*>(&e)) {
        out << err->kind() << ": " << err->what() << '\n' << err->trace();
        if (!err->cause().empty())
            out << "Caused by: " << err->cause();
    } else {
        out << typeName(e) << ": " << e.what() << '\n';
    }
    return out.str();
}

void printTrace(const std::exception& e, std::ostream& out) {
    out << describe(e) << std::flush;
}

void printTrace(const std::exception& e) {
    printTrace(e, std::cerr);
}

void printCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        printTrace(e);
    } catch (...) {
        std::cerr << "unknown error\n" << std::flush;
    }
}

} // namespace tarnhold
