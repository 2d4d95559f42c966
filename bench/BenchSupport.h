#pragma once
// What the extraction benchmarks share besides starting commands: timing, writing a file, and the
// step list of one extraction for a real helper.

#include "engine/extract/ExtractArchiveStep.h"
#include "engine/helper/StepListCodec.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace bench {

// How long work takes, in seconds of the steady clock.
inline double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void writeFile(const std::string& path, const std::string& data, mode_t mode = 0644) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        throw std::runtime_error("cannot write " + path);
    ::close(fd);
}

// Writes work/steps.bin, a list of one step that unpacks archive into destination for nobody with
// mode 777, and gives its path: the input of Installer -helper.
inline std::string writeExtractionList(const std::string& archive, const std::string& destination,
                                       const std::string& work) {
    const tarnhold::StepList steps = {
        std::make_shared<tarnhold::ExtractArchiveStep>(archive, destination, "nobody", "777", std::nullopt)};
    const std::string listFile = work + "/steps.bin";
    writeFile(listFile, tarnhold::StepListCodec::encode(steps), 0600);
    return listFile;
}

} // namespace bench
