#include "PkexecStandIn.h"

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

const char* kScript = R"SH(#!/bin/sh
d='@DIR@'
n=$(( $(cat "$d/count") + 1 ))
echo $n > "$d/count"
echo "$PPID $*" >> "$d/calls"
case "$(sed -n "${n}p" "$d/answers")" in
grant) cd / && exec /usr/bin/env -i "$@" ;;
grant-root) cd / && exec "$d/asroot" /usr/bin/env -i "$@" ;;
cancel) exit 126 ;;
*) exit 127 ;;
esac
)SH";

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

ProcessResult PkexecStandIn::rerunCurrentTest(const std::vector<std::string>& answers, bool nobody) {
    TempDir dir;
    std::string script = kScript;
    script.replace(script.find("@DIR@"), 5, dir.path());
    writeFile(dir / "pkexec", script, 0755);
    std::string list;
    for (const auto& a : answers)
        list += a + "\n";
    writeFile(dir / "answers", list, 0644);
    writeFile(dir / "count", "0\n", 0666);
    writeFile(dir / "calls", "", 0666);
    ::chmod(dir.path().c_str(), 0755);
    for (const auto& a : answers) {
        if (a != "grant-root")
            continue;
        writeFile(dir / "asroot", readFile(TEST_ASROOT_EXE), 0700);
        if (::chown((dir / "asroot").c_str(), 0, nobodyGid()) != 0 ||
            ::chmod((dir / "asroot").c_str(), 04750) != 0)
            return {1, "", "cannot install the set-user-ID stand-in"};
        break;
    }

    std::string dropToNobody;
    for (const auto& part : nobody ? asNobody() : std::vector<std::string>{})
        dropToNobody += quoted(part) + " ";
    std::vector<std::string> prefix = inMountNamespace();
    prefix.insert(prefix.end(),
                  {"/bin/sh", "-c", "mount --bind \"$0\" /usr/bin/pkexec && exec " + dropToNobody + "\"$@\"",
                   dir / "pkexec"});
    return support::rerunCurrentTest(prefix, dir.path(), nobody);
}

std::string PkexecStandIn::folder() {
    return rerunArg();
}

int PkexecStandIn::timesAsked() {
    return std::stoi(readFile(rerunArg() + "/count"));
}

std::vector<PkexecStandIn::Call> PkexecStandIn::calls() {
    std::vector<Call> result;
    std::istringstream in(readFile(rerunArg() + "/calls"));
    Call call;
    while (in >> call.callerPid && std::getline(in >> std::ws, call.program))
        result.push_back(call);
    return result;
}

} // namespace support
