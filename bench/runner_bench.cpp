// The cost of one command run by the runner, as the extraction pays it twice for every unpacked
// entry: start, wait, release. Usage: bench_runner [count]

#include "engine/runner/CommandRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace tarnhold;

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    runner->runCommand({"/bin/true"}); // warm the caches
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        runner->runCommand({"/bin/true"});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("runner: %d runs of /bin/true in %.3f s, %.1f us per command\n", count, seconds,
                seconds * 1e6 / count);
    return 0;
}
