#pragma once

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

// Another process of the same user that traces one thread of this process, without stopping it
// (PTRACE_SEIZE), until the object goes.
class Tracer {
public:
    explicit Tracer(pid_t thread) {
        int ready[2], done[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            char attached = ::ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) == 0;
            (void)!::write(ready[1], &attached, 1);
            char end;
            (void)!::read(done[0], &end, 1); // until the test closes its end
            ::_exit(0);                      // which detaches
        }
        ::close(ready[1]);
        ::close(done[0]);
        done_ = done[1];
        char result = 0;
        attached = ::read(ready[0], &result, 1) == 1 && result;
        ::close(ready[0]);
    }
    ~Tracer() {
        ::close(done_);
        ::waitpid(pid, nullptr, 0);
    }
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;
    pid_t pid = -1;
    bool attached = false;

private:
    int done_ = -1;
};

} // namespace support
