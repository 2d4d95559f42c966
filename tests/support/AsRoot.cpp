// Test stand-in for the rights that pkexec gives: installed set-user-ID root (group nogroup, 04750)
// for one test only, it starts its arguments as root.
#include <cstdio>
#include <grp.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2 || ::setgroups(0, nullptr) != 0 || ::setgid(0) != 0 || ::setuid(0) != 0) {
        std::perror("asroot");
        return 125;
    }
    ::execv(argv[1], argv + 1);
    std::perror("asroot");
    return 127;
}
