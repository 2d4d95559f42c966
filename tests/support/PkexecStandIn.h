#pragma once
// Runs the current test (as nobody unless asked otherwise) in a private mount namespace in which a stand-in
// of ours lies over pkexec. The stand-in gives its answers in order, one a call ("grant" runs the program as
// the caller, with a cleared environment in "/"; "cancel" exits 126; "deny" exits 127) and records every
// call: the caller's pid and the program it was asked to run.

#include "TestSupport.h"

#include <string>
#include <vector>

namespace support {

class PkexecStandIn {
public:
    // In the parent: prepares the stand-in and re-runs the current test under it.
    static ProcessResult rerunCurrentTest(const std::vector<std::string>& answers, bool asNobody = true);

    // In the re-run. The stand-in's folder belongs to root (mode 0755): the user cannot write there.
    static std::string folder();
    static int timesAsked();
    struct Call {
        int callerPid;
        std::string program;
    };
    static std::vector<Call> calls();
};

} // namespace support

// In the parent: re-run this test under the stand-in and assert that it passed, then leave the test.
#define RERUN_TEST_WITH_PKEXEC(...)                                                                          \
    do {                                                                                                     \
        if (!::support::isRerun()) {                                                                         \
            auto rerun_ = ::support::PkexecStandIn::rerunCurrentTest({__VA_ARGS__});                         \
            ASSERT_EQ(rerun_.status, 0) << "re-run failed:\n" << rerun_.out << rerun_.err;                   \
            return;                                                                                          \
        }                                                                                                    \
    } while (0)
