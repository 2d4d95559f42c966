#pragma once
// The field encoding of the step list (docs/step-list.md): big-endian integers, texts with a
// 32-bit byte count, every count bounded. The reader tells "incomplete" (the input ended) from
// "malformed" (a value no writer makes), both as IoError.

#include "engine/base/Streams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnhold {

class StepRecordWriter {
public:
    void writeByte(uint8_t value);
    void writeUInt32(uint32_t value);
    void writeInt64(int64_t value);
    void writeText(const std::string& text);
    void writeOptionalText(const std::optional<std::string>& text);
    void writeTexts(const std::vector<std::string>& texts);
    void writeOptionalTexts(const std::optional<std::vector<std::string>>& texts);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class StepRecordReader {
public:
    // Limits that keep a hostile or broken list from exhausting the helper's memory. A text costs
    // far more in memory than on the wire (an empty one 4 bytes against 32), and a step copies its
    // lists once more while it is made, so the whole list's bytes and texts are both bounded.
    static constexpr uint32_t kMaxTextBytes = 1u << 20;
    static constexpr uint32_t kMaxListItems = 1u << 20;
    static constexpr uint32_t kMaxTotalTexts = 1u << 20;
    static constexpr uint64_t kMaxTotalBytes = 16ull << 20;

    explicit StepRecordReader(InputStream& in) : in_(in) {}
    uint8_t readByte();
    uint32_t readUInt32();
    int64_t readInt64();
    std::string readText();
    // A text that a tool is given as a plain argument (an owner, a mode): one that begins with "-"
    // would be read as an option (chown --reference=...), whatever the step meant.
    std::string readOperand();
    std::optional<std::string> readOptionalText();
    std::vector<std::string> readTexts();
    std::optional<std::vector<std::string>> readOptionalTexts();
    // A count that must not exceed limit.
    uint32_t readCount(uint32_t limit, const char* what);

private:
    void readExactly(uint8_t* buffer, uint32_t count);
    bool readPresence();
    InputStream& in_;
    uint64_t total_ = 0;
    uint32_t texts_ = 0;
};

} // namespace tarnhold
