#pragma once
// A private "/Volumes" for the life of the object: a tmpfs over it, and volumes mounted inside it.
// Only inside a private mount namespace (support::inMountNamespace()); the host folder stays empty.

#include "TestMount.h"
#include "TestSupport.h"

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace support {

class TestVolumes {
public:
    static constexpr const char* kRoot = "/Volumes";

    explicit TestVolumes(const std::string& options = "size=16m,mode=0755") {
        ::mkdir(kRoot, 0755); // the host may lack it; the mount point is all it needs
        root_ = std::make_unique<TestMount>(kRoot, "tmpfs", options);
    }

    // A volume of its own at /Volumes/<name>, writable until remountReadOnly.
    TestMount& addVolume(const std::string& name) {
        std::string dir = path(name);
        makeDirs(dir);
        mounts_.push_back(std::make_unique<TestMount>(dir, "tmpfs", "size=8m,mode=0755"));
        return *mounts_.back();
    }

    // A read-only volume whose "tags" folder holds the given files.
    std::string addDisc(const std::string& name, const std::vector<std::string>& tagFiles) {
        TestMount& mount = addVolume(name);
        makeDirs(path(name) + "/tags");
        for (const auto& file : tagFiles)
            writeFile(path(name) + "/tags/" + file, "tag " + file + "\n");
        mount.remountReadOnly();
        return path(name);
    }

    // An entry /Volumes/<name> that is a symbolic link, as the boot volume's.
    void addLink(const std::string& name, const std::string& target) {
        EXPECT_EQ(::symlink(target.c_str(), path(name).c_str()), 0) << name;
    }

    static std::string path(const std::string& name) { return std::string(kRoot) + "/" + name; }

private:
    std::unique_ptr<TestMount> root_;
    std::vector<std::unique_ptr<TestMount>> mounts_; // after root_, so they are released first
};

} // namespace support
