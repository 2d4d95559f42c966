#pragma once
// Volume information of the volume that holds a path.

#include <cstdint>
#include <optional>
#include <string>

namespace tarnhold {

// Read-only flag and capacities in KiB (1024-byte units) of one volume; a new record is false, 0, 0.
class FSInfo {
public:
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    int64_t getAvailableCapacity() const { return availableCapacity_; }
    void setAvailableCapacity(int64_t kib) { availableCapacity_ = kib; }
    int64_t getTotalCapacity() const { return totalCapacity_; }
    void setTotalCapacity(int64_t kib) { totalCapacity_ = kib; }

    bool operator==(const FSInfo&) const = default;

private:
    bool readOnly_ = false;
    int64_t availableCapacity_ = 0; // available to ordinary users
    int64_t totalCapacity_ = 0;
};

class Statfs {
public:
    // The record of the volume that holds path; none on any failure. Never raises or prints.
    static std::optional<FSInfo> statfs(const std::string& path);
};

} // namespace tarnhold
