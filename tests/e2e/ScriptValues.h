#pragma once
// The scripts under scripts/ run the Installer on an X server of their own and report what they saw
// as lines "name=value".

#include "TestSupport.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::map<std::string, std::string> valuesOf(const std::string& out) {
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        auto eq = line.find('=');
        values[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
    }
    return values;
}

// Runs one of the scripts in scripts/ on a fresh X server of the given screen size (xvfb-run), with
// the Installer and a folder for its error output and screenshots; extraEnv as for support::run.
inline support::ProcessResult onXServer(const std::string& script, const std::string& installer,
                                        const std::string& out, const std::string& screen = "1440x900",
                                        const std::vector<std::string>& extraEnv = {}) {
    return support::run({"xvfb-run", "-a", "-s", "-screen 0 " + screen + "x24", "/bin/sh",
                         std::string(E2E_SCRIPT_DIR) + "/" + script, installer, out},
                        "", extraEnv);
}

// Whether a window's Motif hints ("flags functions decorations", as the scripts' motif_hints prints
// them) name the functions and decorations it has, without maximise among them.
inline bool offersNoMaximise(const std::string& hints) {
    std::istringstream in(hints);
    unsigned long flags = 0, functions = 0, decorations = 0;
    if (!(in >> std::hex >> flags >> functions >> decorations))
        return false;
    constexpr unsigned long kFunctions = 1, kDecorations = 2, kAll = 1, kMaximiseFunction = 0x10,
                            kMaximiseDecoration = 0x40;
    return (flags & kFunctions) && (flags & kDecorations) && !(functions & (kAll | kMaximiseFunction)) &&
           !(decorations & (kAll | kMaximiseDecoration));
}

// What the Installer wrote on its error output, which the scripts keep in folder/err.
inline std::string errorOutput(const std::string& folder) {
    return support::exists(folder + "/err") ? support::readFile(folder + "/err") : "";
}
