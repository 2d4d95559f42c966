// Unpack time of a large zip by our unpacking tool against bsdtar -xf of the same zip, run in turn in
// the same process, as a ratio of the medians (aim: at most 1.1).
// Usage: bench_unzip [files] [total MiB] [rounds] [work folder, default a fresh one under /tmp]

#include "TestSupport.h"
#include "ZipFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Half random, half repeated text: deflate has real work on both halves.
std::string content(std::mt19937& random, size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size / 2; ++i)
        data[i] = static_cast<char>(random());
    for (size_t i = size / 2; i < size; ++i)
        data[i] = "Tarnhold II Skaldrune map data "[i % 31];
    return data;
}

double timed(const std::vector<std::string>& argv) {
    auto start = std::chrono::steady_clock::now();
    auto result = support::run(argv);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.status != 0) {
        std::fprintf(stderr, "%s failed (%d): %s\n", argv[0].c_str(), result.status, result.err.c_str());
        std::exit(1);
    }
    return seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int totalMiB = argc > 2 ? std::atoi(argv[2]) : 300;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    support::TempDir tmp;
    // A folder on another file system (a tmpfs, say) takes the disk's write-back out of the figures.
    const std::string work = argc > 4 ? std::string(argv[4]) + "/bench_unzip" : tmp.path();
    support::makeDirs(work);
    auto at = [&](const std::string& name) { return work + "/" + name; };
    const std::string zip = at("large.zip");
    {
        std::mt19937 random(1984);
        std::vector<support::ZipEntry> entries;
        const size_t average = size_t(totalMiB) * 1024 * 1024 / size_t(files);
        for (int folder = 0; folder < files / 100 + 1; ++folder)
            entries.push_back(support::zipFolder("Data/" + std::to_string(folder) + "/"));
        for (int i = 0; i < files; ++i) {
            // Sizes from a tenth to nearly twice the average, as a game's data files spread.
            size_t size = average / 10 + random() % (average * 18 / 10);
            entries.push_back(support::zipFile(
                "Data/" + std::to_string(i / 100) + "/file" + std::to_string(i), content(random, size)));
        }
        support::writeZip(zip, entries);
    }
    const std::string ditto = support::bundleMacOSDir() + "/ditto";
    std::vector<double> ours, bsdtar;
    for (int round = 0; round <= rounds; ++round) {
        const std::string a = at("ditto" + std::to_string(round));
        const std::string b = at("bsdtar" + std::to_string(round));
        support::makeDirs(b);
        // Alternate who goes first, and let each start with no dirty pages left by the other.
        double tOurs = 0, tBsdtar = 0;
        for (int turn = 0; turn < 2; ++turn) {
            ::sync();
            if ((turn == 0) == (round % 2 == 0))
                tOurs = timed({ditto, "-x", "-k", "--sequesterRsrc", zip, a});
            else
                tBsdtar = timed({"bsdtar", "-xf", zip, "-C", b});
        }
        support::removeTree(a);
        support::removeTree(b);
        if (round == 0)
            continue; // warms the page cache for both
        ours.push_back(tOurs);
        bsdtar.push_back(tBsdtar);
    }
    if (argc > 4)
        support::removeTree(work);
    // The best round shows the cost without interference from other work on the machine.
    double bestOurs = *std::min_element(ours.begin(), ours.end());
    double bestBsdtar = *std::min_element(bsdtar.begin(), bsdtar.end());
    std::printf("unzip: %d files, %d MiB, %d rounds: ditto %.3f s, bsdtar -xf %.3f s (medians), ratio %.3f;"
                " best rounds %.3f s and %.3f s, ratio %.3f\n",
                files, totalMiB, rounds, median(ours), median(bsdtar), median(ours) / median(bsdtar),
                bestOurs, bestBsdtar, bestOurs / bestBsdtar);
    return 0;
}
