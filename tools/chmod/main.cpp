// chmod [-h] mode path: sets an octal permission mode on one path. With -h a symbolic link is
// changed itself rather than what it points to; Linux links have no mode of their own, so a link
// is left as it is. GNU chmod has no such option: it always follows a link named on its command line.

#include "compat/SystemTools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

int change(const char* path, int result) {
    if (result == 0)
        return 0;
    std::fprintf(stderr, "chmod: %s: %s\n", path, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    bool noFollow = false;
    if (i < argc && std::strcmp(argv[i], "-h") == 0) {
        noFollow = true;
        ++i;
    }
    if (argc - i != 2) {
        std::fprintf(stderr, "usage: chmod [-h] mode path\n");
        return 2;
    }
    const std::string mode = argv[i];
    const char* path = argv[i + 1];
    if (mode.empty() || mode.size() > 4 || mode.find_first_not_of("01234567") != std::string::npos) {
        std::fprintf(stderr, "chmod: invalid mode: %s\n", mode.c_str());
        return 1;
    }
    auto bits = static_cast<mode_t>(std::stoul(mode, nullptr, 8));
    if (!noFollow)
        return change(path, ::chmod(path, bits));
    // Looking at the path and then changing it by name would let a link put there in between take
    // the change: the path is opened once, without following a link, and changed through that.
    int fd = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return change(path, -1);
    if (S_ISLNK(st.st_mode))
        return 0;
    const std::string opened = std::string(compat::tools::kOpenFileFolder) + "/" + std::to_string(fd);
    return change(path, ::chmod(opened.c_str(), bits));
}
