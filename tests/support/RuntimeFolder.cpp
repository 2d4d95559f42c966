// Every test program gets a runtime folder of its own: the toolkit makes /tmp/runtime-<user> where
// XDG_RUNTIME_DIR names no folder of the user's, and that folder would outlive the suite. The folder
// is made before main and removed when the program that made it ends; a re-run as another user, who
// cannot use root's, makes one for itself. Linked as an object, so nothing has to refer to it.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RuntimeFolder {
public:
    RuntimeFolder() {
        const char* current = std::getenv("XDG_RUNTIME_DIR");
        struct stat st {};
        if (current && *current && ::stat(current, &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid())
            return;
        char tmpl[] = "/tmp/th2runtime.XXXXXX";
        if (!::mkdtemp(tmpl))
            return;
        path_ = tmpl;
        owner_ = ::getpid();
        ::setenv("XDG_RUNTIME_DIR", tmpl, 1);
    }
    ~RuntimeFolder() {
        // A forked child that ends through exit() must not take the folder from its parent.
        if (path_.empty() || ::getpid() != owner_)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
    pid_t owner_ = 0;
};

const RuntimeFolder runtimeFolder;

} // namespace
