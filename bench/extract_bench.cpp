// The extraction step against the same work done by hand, on a payload of about 3,000 files and
// 180 MB of zip: decoding alone against xz, the whole step in a real helper against xz, the
// unpacking tool and one owner and one mode command per entry, the recursive tools, the cost of
// one command, and the helper's peak memory for several dictionary sizes.
// Usage: bench_extract [work folder [--decode-only]]   (default /var/tmp/tarnhold-extract-bench; the
// payload is made once and kept there)

#include "engine/base/ProcessGlobals.h"
#include "engine/base/Streams.h"
#include "engine/extract/LzmaDecoder.h"
#include "engine/extract/UnzipStep.h"
#include "engine/runner/CommandRunner.h"

#include "BenchSupport.h"
#include "Spawn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// 30 folders of 100 files, 1 to 120 KB each, zipped without compression: slices of one random block,
// which LZMA's dictionary finds again (so packing is quick), with a few fresh random bytes that keep
// the decoder busy with literals as well.
void makePayloadFolder(const std::string& folder) {
    std::mt19937_64 random(42);
    std::vector<char> block(256 << 10);
    for (char& c : block)
        c = static_cast<char>(random());
    for (int d = 0; d < 30; ++d) {
        const std::string sub = folder + "/Folder " + std::to_string(d);
        ::mkdir(sub.c_str(), 0755);
        for (int f = 0; f < 100; ++f) {
            size_t size = 1024 + random() % (120 << 10);
            std::string data;
            while (data.size() < size) {
                size_t at = random() % (block.size() - 4096);
                data.append(block.data() + at, 4096);
                for (int i = 0; i < 96; ++i)
                    data += static_cast<char>(random());
            }
            data.resize(size);
            writeFile(sub + "/file " + std::to_string(f), data);
        }
    }
}

// The archive with another dictionary size in its header: decoding needs no more than that window,
// so a larger one still decodes the same stream, and the decoder must allocate all of it.
std::string withDictionary(const std::string& archive, uint32_t dictionary, const std::string& work) {
    const std::string out = work + "/dict-" + std::to_string(dictionary >> 20) + "MiB.zip.7z";
    shell("cp '" + archive + "' '" + out + "'");
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(dictionary >> (8 * i));
    int fd = ::open(out.c_str(), O_WRONLY);
    if (fd < 0 || ::pwrite(fd, bytes, 4, 1) != 4)
        throw std::runtime_error("cannot patch " + out);
    ::close(fd);
    return out;
}

bench::Outcome runHelperStep(const std::string& archive, const std::string& destination,
                             const std::string& work) {
    return spawnAndWait({kInstaller, "-helper"}, bench::writeExtractionList(archive, destination, work));
}

} // namespace

int main(int argc, char** argv) {
    const std::string work = argc > 1 ? argv[1] : "/var/tmp/tarnhold-extract-bench";
    const bool decodeOnly = argc > 2 && std::string(argv[2]) == "--decode-only";
    setExecutablePath(kInstaller);
    ::mkdir(work.c_str(), 0755);
    const std::string folder = work + "/payload", archive = work + "/bench-v3.zip.7z";
    struct stat st;
    if (::stat(archive.c_str(), &st) != 0) {
        std::printf("making the payload in %s ...\n", work.c_str());
        shell("rm -rf '" + folder + "'");
        ::mkdir(folder.c_str(), 0755);
        double made = seconds([&] { makePayloadFolder(folder); });
        double packed = seconds([&] {
            shell(std::string(PAYLOAD_TOOL) + " --preset 1 --store '" + folder + "' '" + archive + "'");
        });
        std::printf("payload made in %.1f s, packed in %.1f s\n", made, packed);
    }
    const std::string zip = "/tmp/tarnhold-bench.zip", dest = work + "/dest";
    const int rounds = 3;

    // Decoding alone, into a file of /tmp as the step does.
    double ours = 1e9, xz = 1e9;
    int64_t zipSize = 0;
    for (int i = 0; i < rounds; ++i) {
        ::unlink(zip.c_str());
        xz = std::min(xz, seconds([&] {
                          spawnAndWait({"/usr/bin/xz", "--format=lzma", "-dc", archive}, "/dev/null", zip);
                      }));
        ::unlink(zip.c_str());
        ours = std::min(ours, seconds([&] {
                            FdInputStream in(::open(archive.c_str(), O_RDONLY));
                            FdOutputStream out(::open(zip.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
                            LzmaDecoder decoder;
                            decoder.decode(LzmaDecoder::readHeader(in), in, out);
                            zipSize = decoder.decodedBytes();
                        }));
    }
    UnzipStep listing(zip, dest);
    const auto& records = listing.entries();
    std::printf("payload: %zu entries, %.1f MB of zip\n", records.size(), zipSize / 1e6);
    std::printf("decoding alone: ours %.3f s, xz --format=lzma -dc %.3f s, ratio %.3f\n", ours, xz,
                ours / xz);
    std::fflush(stdout);
    if (decodeOnly)
        return 0;

    // The whole step in a real helper, against the same commands run by hand from a loop.
    const std::string chown = "/bin/chown", chmod = kMacOS + "/chmod", ditto = kMacOS + "/ditto";
    double helper = 1e9, byHand = 1e9;
    for (int i = 0; i < rounds; ++i) {
        shell("rm -rf '" + dest + "'");
        ::mkdir(dest.c_str(), 0755);
        double h = seconds([&] {
            if (runHelperStep(archive, dest, work).status != 0)
                throw std::runtime_error("helper failed");
        });
        helper = std::min(helper, h);
        shell("rm -rf '" + dest + "'");
        ::mkdir(dest.c_str(), 0755);
        ::unlink(zip.c_str());
        double b = seconds([&] {
            spawnAndWait({"/usr/bin/xz", "--format=lzma", "-dc", archive}, "/dev/null", zip);
            spawnAndWait({ditto, "-x", "-k", "--sequesterRsrc", zip, dest});
            for (const auto& r : records) {
                spawnAndWait({chown, "-h", "nobody", r.file()});
                spawnAndWait({chmod, "-h", "777", r.file()});
            }
            spawnAndWait({"/bin/rm", "-rf", zip});
        });
        byHand = std::min(byHand, b);
    }
    std::printf("whole step: helper %.3f s, by hand %.3f s, ratio %.3f\n", helper, byHand, helper / byHand);

    double recursive = seconds([&] {
        spawnAndWait({"/bin/chown", "-R", "nobody", dest});
        spawnAndWait({"/bin/chmod", "-R", "777", dest});
    });
    std::printf("chown -R + chmod -R on the unpacked tree: %.3f s (helper's step is %.1f x that)\n",
                recursive, helper / recursive);

    auto runner = CommandRunner::forLauncher(CommandRunner::plainLauncher());
    const std::string one = records.back().file();
    const int count = 500;
    double chownEach = seconds([&] {
                           for (int i = 0; i < count; ++i)
                               runner->chown(one, "nobody");
                       }) /
                       count;
    double chmodEach = seconds([&] {
                           for (int i = 0; i < count; ++i)
                               runner->chmod(one, "777");
                       }) /
                       count;
    std::printf("one command through the runner: chown %.2f ms, chmod %.2f ms\n", chownEach * 1e3,
                chmodEach * 1e3);

    // Peak memory of the helper over the whole step, by the dictionary size in the header.
    for (uint32_t mib : {1u, 8u, 64u, 192u}) {
        const std::string patched = withDictionary(archive, mib << 20, work);
        shell("rm -rf '" + dest + "'");
        ::mkdir(dest.c_str(), 0755);
        bench::Outcome o = runHelperStep(patched, dest, work);
        std::printf("dictionary %3u MiB: helper exit %d, peak resident %.1f MiB (bound %u MiB)\n", mib,
                    o.status, o.maxRssKiB / 1024.0, mib + 32);
        ::unlink(patched.c_str());
    }
    shell("rm -rf '" + dest + "' '" + zip + "'");
    return 0;
}
