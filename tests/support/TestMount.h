#pragma once
// A real mount on a folder for the life of the object; only inside a private mount namespace.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace support {

class TestMount {
public:
    TestMount(const std::string& dir, const char* fsType, const std::string& options, unsigned long flags = 0)
        : dir_(dir) {
        // The project's own trees may lie below the folder (a clone under /tmp): keep them reachable.
        std::vector<std::pair<std::string, int>> kept;
        for (std::string tree : {TEST_SOURCE_DIR, TEST_BINARY_DIR}) {
            if (tree.rfind(dir + "/", 0) == 0)
                kept.emplace_back(tree, ::open(tree.c_str(), O_PATH | O_CLOEXEC));
        }
        mounted_ = ::mount(fsType, dir.c_str(), fsType, flags, options.c_str()) == 0;
        EXPECT_TRUE(mounted_) << "mount " << fsType << " on " << dir << ": " << std::strerror(errno);
        for (const auto& [tree, fd] : kept) {
            if (mounted_ && fd >= 0) {
                std::error_code ec;
                std::filesystem::create_directories(tree, ec);
                std::string source = "/proc/self/fd/" + std::to_string(fd);
                EXPECT_EQ(::mount(source.c_str(), tree.c_str(), nullptr, MS_BIND | MS_REC, nullptr), 0)
                    << "keeping " << tree << ": " << std::strerror(errno);
            }
            if (fd >= 0)
                ::close(fd);
        }
    }
    ~TestMount() {
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    bool mounted() const { return mounted_; }
    void remountReadOnly() {
        ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

} // namespace support
