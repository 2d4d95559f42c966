#pragma once
// A real mount on a folder for the life of the object; only inside a private mount namespace.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

namespace support {

class TestMount {
public:
    TestMount(const std::string& dir, const char* fsType, const std::string& options, unsigned long flags = 0)
        : dir_(dir) {
        mounted_ = ::mount(fsType, dir.c_str(), fsType, flags, options.c_str()) == 0;
        EXPECT_TRUE(mounted_) << "mount " << fsType << " on " << dir << ": " << std::strerror(errno);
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
