// The per-entry cost of the extraction step: one owner and one mode command for every unpacked
// entry. Prints, from the same run: one start of a static musl program that does nothing (the floor),
// of our chown and chmod, and, for comparison, of a static glibc do-nothing and of the system's
// tools; then, for 5,000 small files and for a payload of about 3,000 entries (290 MB), the whole step
// through a real helper, the same commands by hand, and decoding with xz + bsdtar + one chown -R + one
// chmod -R, with the cost per entry in the helper. Run as root (the owner change needs it).
// Usage: bench_entry [work folder] [rounds]   (default /var/tmp/tarnhold-entry-bench, 1; the
// payloads are made once and kept there)

#include "engine/base/ProcessGlobals.h"
#include "engine/base/Streams.h"
#include "engine/extract/LzmaDecoder.h"
#include "engine/extract/UnzipStep.h"
#include "engine/runner/CommandRunner.h"

#include "BenchSupport.h"
#include "Spawn.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tarnhold;
using bench::seconds;
using bench::spawnAndWait;
using bench::writeFile;

namespace {

const std::string kMacOS = BUNDLE_MACOS_DIR;
const std::string kInstaller = kMacOS + "/Installer";
const std::string kChown = kMacOS + "/chown", kChmod = kMacOS + "/chmod", kDitto = kMacOS + "/ditto";
const std::string kTempZip = "/tmp/tarnhold-entry-bench.zip";

void must(const std::vector<std::string>& argv, const std::string& in = "/dev/null",
          const std::string& out = "/dev/null") {
    if (spawnAndWait(argv, in, out).status != 0)
        throw std::runtime_error("failed: " + argv[0]);
}

// Slices of one random block, which the encoder's dictionary finds again, with fresh random bytes
// between them that keep the decoder busy with literals: about half the size once packed.
std::string fileData(std::mt19937_64& random, const std::vector<char>& block, size_t size) {
    std::string data;
    data.reserve(size + 4096);
    while (data.size() < size) {
        size_t at = random() % (block.size() - 2048);
        data.append(block.data() + at, 2048);
        for (int i = 0; i < 1750; ++i)
            data += static_cast<char>(random());
    }
    data.resize(size);
    return data;
}

// files files of minSize..maxSize bytes spread over folders folders (groups of 29 nested under
// one), and links to the first of them.
void makePayloadFolder(const std::string& root, int folders, int files, size_t minSize, size_t maxSize,
                       int links) {
    std::mt19937_64 random(42);
    std::vector<char> block(256 << 10);
    for (char& c : block)
        c = static_cast<char>(random());
    ::mkdir(root.c_str(), 0755);
    std::vector<std::string> subs;
    for (int d = 0; d < folders; ++d) {
        subs.push_back(root + "/Folder " + std::to_string(d / 29) +
                       (d % 29 ? "/Sub " + std::to_string(d % 29) : ""));
        ::mkdir(subs.back().c_str(), 0755);
    }
    for (int f = 0; f < files; ++f)
        writeFile(subs[f % folders] + "/file " + std::to_string(f),
                  fileData(random, block, minSize + random() % (maxSize - minSize + 1)));
    for (int l = 0; l < links; ++l)
        ::symlink(("Folder 0/file " + std::to_string(l * folders)).c_str(),
                  (root + "/link " + std::to_string(l)).c_str());
}

struct Payload {
    std::string name, archive;
};

Payload makePayload(const std::string& work, const std::string& name, int folders, int files, size_t minSize,
                    size_t maxSize, int links) {
    Payload p{name, work + "/" + name + ".zip.7z"};
    struct stat st;
    if (::stat(p.archive.c_str(), &st) == 0)
        return p;
    const std::string folder = work + "/" + name;
    must({"/bin/rm", "-rf", folder});
    std::printf("making payload %s ...\n", name.c_str());
    std::fflush(stdout);
    double made = seconds([&] { makePayloadFolder(folder, folders, files, minSize, maxSize, links); });
    double packed = seconds([&] { must({PAYLOAD_TOOL, "--preset", "1", "--store", folder, p.archive}); });
    std::printf("  made in %.1f s, packed in %.1f s\n", made, packed);
    must({"/bin/rm", "-rf", folder});
    return p;
}

void freshFolder(const std::string& dest) {
    must({"/bin/rm", "-rf", dest});
    ::mkdir(dest.c_str(), 0755);
}

double helperStep(const Payload& p, const std::string& dest, const std::string& work) {
    const std::string listFile = bench::writeExtractionList(p.archive, dest, work);
    return seconds([&] { must({kInstaller, "-helper"}, listFile); });
}

// One start of each command, through the runner as the step runs it, taken in turns so that a
// change in the machine's load falls on all of them alike: milliseconds each.
std::vector<double> perStart(CommandRunner& runner, const std::vector<Command>& commands, int count) {
    std::vector<double> total(commands.size() + 1, 0);
    for (int i = 0; i < count; ++i) {
        for (size_t c = 0; c < commands.size(); ++c)
            total[c] += seconds([&] { runner.runCommand(commands[c]); });
        // The floor again, started with posix_spawn from here rather than by the runner.
        total.back() += seconds([&] { spawnAndWait({commands[0][0]}); });
    }
    for (double& t : total)
        t = t * 1e3 / count;
    return total;
}

struct Figures {
    double step = 1e9, byHand = 1e9, pipeline = 1e9, ours = 1e9, xz = 1e9, unpack = 1e9;
    size_t entries = 0;
};

Figures measure(const Payload& p, const std::string& work, int rounds) {
    Figures f;
    const std::string dest = work + "/dest";
    for (int r = 0; r < rounds; ++r) {
        freshFolder(dest);
        f.step = std::min(f.step, helperStep(p, dest, work));

        freshFolder(dest);
        ::unlink(kTempZip.c_str());
        std::vector<ZipEntryRecord> records;
        double decode = 0, unpack = 0;
        double hand = seconds([&] {
            decode = seconds([&] {
                must({"/usr/bin/xz", "--format=lzma", "-dc", p.archive}, "/dev/null", kTempZip);
            });
            if (records.empty())
                records = UnzipStep(kTempZip, dest).entries(); // the listing the step makes too
            unpack = seconds([&] { must({kDitto, "-x", "-k", "--sequesterRsrc", kTempZip, dest}); });
            for (const auto& record : records) {
                spawnAndWait({kChown, "-h", "nobody", record.file()});
                spawnAndWait({kChmod, "-h", "777", record.file()});
            }
            must({"/bin/rm", "-rf", kTempZip});
        });
        f.byHand = std::min(f.byHand, hand);
        f.xz = std::min(f.xz, decode);
        f.unpack = std::min(f.unpack, unpack);
        f.entries = records.size();

        freshFolder(dest);
        f.pipeline =
            std::min(f.pipeline, seconds([&] {
                         must({"/usr/bin/xz", "--format=lzma", "-dc", p.archive}, "/dev/null", kTempZip);
                         must({"/usr/bin/bsdtar", "-xf", kTempZip, "-C", dest});
                         must({"/bin/chown", "-R", "-h", "nobody", dest});
                         must({"/bin/chmod", "-R", "777", dest});
                         must({"/bin/rm", "-f", kTempZip});
                     }));

        ::unlink(kTempZip.c_str());
        f.ours = std::min(f.ours, seconds([&] {
                              FdInputStream in(::open(p.archive.c_str(), O_RDONLY | O_CLOEXEC));
                              FdOutputStream out(
                                  ::open(kTempZip.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
                              LzmaDecoder decoder;
                              decoder.decode(LzmaDecoder::readHeader(in), in, out);
                          }));
        ::unlink(kTempZip.c_str());
    }
    must({"/bin/rm", "-rf", dest});
    return f;
}

const char* verdict(bool ok) {
    return ok ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv) {
    if (::geteuid() != 0) {
        std::fprintf(stderr, "bench_entry: run as root\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string work = argc > 1 ? argv[1] : "/var/tmp/tarnhold-entry-bench";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    setExecutablePath(kInstaller);
    ::mkdir(work.c_str(), 0755);
    // 5,000 files of 0.2 to 4 KB in 50 folders; 3,000 files of 1 KB to 190 KB in 174 folders, and
    // 10 links (about 290 MB).
    const Payload small = makePayload(work, "files-5000", 50, 5000, 200, 4096, 0);
    const Payload large = makePayload(work, "entries-3184", 174, 3000, 1024, 190 << 10, 10);

    // One start of each command, through the runner, on one file.
    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    const std::string one = work + "/one";
    writeFile(one, "x");
    const int count = 2000;
    const auto starts = perStart(*runner,
                                 {{BENCH_NOTHING},
                                  {kChown, "-h", "nobody", one},
                                  {kChmod, "-h", "777", one},
                                  {BENCH_NOTHING_GLIBC},
                                  {"/bin/chown", "-h", "nobody", one},
                                  {"/bin/chmod", "777", one}},
                                 count);
    const double nothing = starts[0], chown = starts[1], chmod = starts[2], glibc = starts[3],
                 sysChown = starts[4], sysChmod = starts[5], spawned = starts[6];
    ::unlink(one.c_str());
    std::printf("\none start, through the runner, %d of each in turns (ms):\n", count);
    std::printf("  floor: static musl do-nothing %.3f (posix_spawn from here: %.3f)\n", nothing, spawned);
    std::printf("  our chown -h  %.3f = %.2f x the floor: target <= 1.3 x %s\n", chown, chown / nothing,
                verdict(chown <= 1.3 * nothing));
    std::printf("  our chmod -h  %.3f = %.2f x the floor: target <= 1.3 x %s\n", chmod, chmod / nothing,
                verdict(chmod <= 1.3 * nothing));
    std::printf(
        "  static glibc do-nothing %.3f (%.2f x); system /bin/chown -h %.3f (%.2f x), /bin/chmod %.3f "
        "(%.2f x)\n",
        glibc, glibc / nothing, sysChown, sysChown / nothing, sysChmod, sysChmod / nothing);

    for (const Payload* p : {&small, &large}) {
        Figures f = measure(*p, work, rounds);
        const double best = std::min({f.step, f.byHand, f.pipeline});
        std::printf("\n%s: %zu entries, best of %d round(s)\n", p->name.c_str(), f.entries, rounds);
        std::printf("  %-58s %8.3f s  %5.2f x\n", "whole step, Installer -helper", f.step, f.step / best);
        std::printf("  %-58s %8.3f s  %5.2f x\n", "the same commands by hand", f.byHand, f.byHand / best);
        std::printf("  %-58s %8.3f s  %5.2f x\n", "xz -dc + bsdtar -xf + chown -R -h + chmod -R", f.pipeline,
                    f.pipeline / best);
        const double ratio = f.step / f.pipeline;
        std::printf("  step / pipeline %.2f x", ratio);
        if (p == &small)
            std::printf(": target <= 4 x %s", verdict(ratio <= 4));
        else
            std::printf(": target <= 1.4 x %s", verdict(ratio <= 1.4));
        std::printf(
            "\n  decoding alone: ours %.3f s, xz --format=lzma -dc %.3f s, ratio %.3f: target <= 1 %s\n",
            f.ours, f.xz, f.ours / f.xz, verdict(f.ours <= f.xz));
        const double perEntry = (f.step - f.ours - f.unpack) * 1e3 / f.entries;
        std::printf("  unpacking %.3f s; per entry in the helper (step - decoding - unpacking) / entries: "
                    "%.3f ms = %.2f x the floor",
                    f.unpack, perEntry, perEntry / nothing);
        if (p == &small)
            std::printf(": target <= 2.6 x %s", verdict(perEntry <= 2.6 * nothing));
        std::printf("\n");
    }
    return 0;
}
