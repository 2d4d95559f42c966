// Unpack time of a large zip by our unpacking tool against bsdtar -xf of the same zip, run in turn in
// the same process, as a ratio of the medians (aim: at most 1.1).
// Usage: bench_unzip [files] [total MiB] [rounds]

#include "TestSupport.h"
#include "ZipFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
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
    support::TempDir dir;
    const std::string zip = dir / "large.zip";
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
        const std::string a = dir / ("ditto" + std::to_string(round));
        const std::string b = dir / ("bsdtar" + std::to_string(round));
        support::makeDirs(b);
        double tOurs = timed({ditto, "-x", "-k", "--sequesterRsrc", zip, a});
        double tBsdtar = timed({"bsdtar", "-xf", zip, "-C", b});
        support::removeTree(a);
        support::removeTree(b);
        if (round == 0)
            continue; // warms the page cache for both
        ours.push_back(tOurs);
        bsdtar.push_back(tBsdtar);
    }
    std::printf("unzip: %d files, %d MiB, %d rounds: ditto %.3f s, bsdtar -xf %.3f s (medians), ratio %.3f\n",
                files, totalMiB, rounds, median(ours), median(bsdtar), median(ours) / median(bsdtar));
    return 0;
}
