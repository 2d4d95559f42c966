#pragma once
// The scripts under scripts/ report what they saw as lines "name=value".

#include <map>
#include <sstream>
#include <string>

inline std::map<std::string, std::string> valuesOf(const std::string& out) {
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        auto eq = line.find('=');
        values[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
    }
    return values;
}
