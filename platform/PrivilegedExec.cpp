#include "platform/PrivilegedExec.h"

#include "platform/AuthProcess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarnhold {

bool PrivilegedExec::authorized = false;
compat::AuthorizationRef PrivilegedExec::authorizationRef = nullptr;

namespace {

char kRightName[] = "system.install.admin.user";
compat::AuthorizationItem kRightItem{kRightName, 0, nullptr, 0};
const compat::AuthorizationRights kRights{1, &kRightItem};

constexpr compat::AuthorizationFlags kRequestFlags = compat::kAuthorizationFlagInteractionAllowed |
                                                     compat::kAuthorizationFlagExtendRights |
                                                     compat::kAuthorizationFlagPreAuthorize; // 0x13

// Element texts and the array in one owner, released on every path.
class ArgumentVector {
public:
    explicit ArgumentVector(const std::vector<std::string>& command) {
        slots_ = static_cast<char**>(std::calloc(command.size() + 1, sizeof(char*)));
        if (!slots_)
            return;
        for (size_t i = 0; i < command.size(); ++i) {
            slots_[i] = ::strdup(command[i].c_str());
            if (!slots_[i]) {
                release();
                return;
            }
        }
    }
    ~ArgumentVector() { release(); }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;
    char** slots() const { return slots_; }

private:
    void release() {
        if (!slots_)
            return;
        for (char** p = slots_; *p; ++p)
            std::free(*p);
        std::free(slots_);
        slots_ = nullptr;
    }
    char** slots_ = nullptr;
};

} // namespace

bool PrivilegedExec::authenticate() {
    return authenticateImpl();
}

bool PrivilegedExec::authenticateImpl() {
    if (authorized)
        return true;
    // The reference of a refused request is never used again.
    if (authorizationRef) {
        compat::AuthorizationFree(authorizationRef, compat::kAuthorizationFlagDefaults);
        authorizationRef = nullptr;
    }
    if (compat::AuthorizationCreate(nullptr, nullptr, compat::kAuthorizationFlagDefaults,
                                    &authorizationRef) != 0)
        return false;
    if (compat::AuthorizationCopyRights(authorizationRef, &kRights, nullptr, kRequestFlags, nullptr) != 0)
        return false;
    authorized = true;
    return true;
}

bool PrivilegedExec::execImpl(const std::vector<std::string>& command, int pair[2]) {
    if (!authorized && !authenticateImpl())
        return false;
    if (command.empty())
        return false;
    ArgumentVector argv(command);
    if (!argv.slots())
        return false;
    FILE* pipe = nullptr;
    if (compat::AuthorizationExecuteWithPrivileges(authorizationRef, argv.slots()[0],
                                                   compat::kAuthorizationFlagDefaults, argv.slots() + 1,
                                                   &pipe) != 0)
        return false;
    // The stream handle stays open: closing it would close the descriptor, which the process
    // object owns from here on.
    pair[0] = pair[1] = ::fileno(pipe);
    return true;
}

std::unique_ptr<Process> PrivilegedExec::exec(const std::vector<std::string>& command) {
    int pair[2] = {0, 0};
    if (!execImpl(command, pair))
        return nullptr;
    try {
        return std::make_unique<AuthProcess>(command[0], pair[0], pair[1]);
    } catch (const std::bad_alloc&) {
        AuthProcess::close(pair[0]);
        return nullptr;
    }
}

} // namespace tarnhold
