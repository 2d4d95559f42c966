#include "engine/steps/StepRecord.h"

#include "engine/base/Errors.h"

#include <algorithm>

namespace tarnhold {

void StepRecordWriter::writeByte(uint8_t value) {
    bytes_.push_back(static_cast<char>(value));
}

void StepRecordWriter::writeUInt32(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        writeByte(static_cast<uint8_t>(value >> shift));
}

void StepRecordWriter::writeInt64(int64_t value) {
    auto u = static_cast<uint64_t>(value);
    for (int shift = 56; shift >= 0; shift -= 8)
        writeByte(static_cast<uint8_t>(u >> shift));
}

void StepRecordWriter::writeText(const std::string& text) {
    if (text.size() > StepRecordReader::kMaxTextBytes)
        throw IoError("text too long for the step list");
    writeUInt32(static_cast<uint32_t>(text.size()));
    bytes_ += text;
}

void StepRecordWriter::writeOptionalText(const std::optional<std::string>& text) {
    writeByte(text ? 1 : 0);
    if (text)
        writeText(*text);
}

void StepRecordWriter::writeTexts(const std::vector<std::string>& texts) {
    if (texts.size() > StepRecordReader::kMaxListItems)
        throw IoError("list too long for the step list");
    writeUInt32(static_cast<uint32_t>(texts.size()));
    for (const auto& t : texts)
        writeText(t);
}

void StepRecordWriter::writeOptionalTexts(const std::optional<std::vector<std::string>>& texts) {
    writeByte(texts ? 1 : 0);
    if (texts)
        writeTexts(*texts);
}

void StepRecordReader::readExactly(uint8_t* buffer, uint32_t count) {
    total_ += count;
    if (total_ > kMaxTotalBytes)
        throw IoError("Malformed step list: larger than " + std::to_string(kMaxTotalBytes) + " bytes");
    if (!readFully(in_, buffer, static_cast<int>(count)))
        throw IoError("Incomplete step list: the input ended inside a record");
}

uint8_t StepRecordReader::readByte() {
    uint8_t b;
    readExactly(&b, 1);
    return b;
}

uint32_t StepRecordReader::readUInt32() {
    uint8_t b[4];
    readExactly(b, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

int64_t StepRecordReader::readInt64() {
    uint8_t b[8];
    readExactly(b, 8);
    uint64_t u = 0;
    for (uint8_t x : b)
        u = (u << 8) | x;
    return static_cast<int64_t>(u);
}

uint32_t StepRecordReader::readCount(uint32_t limit, const char* what) {
    uint32_t n = readUInt32();
    if (n > limit)
        throw IoError(std::string("Malformed step list: ") + what + " count " + std::to_string(n) +
                      " exceeds " + std::to_string(limit));
    return n;
}

std::string StepRecordReader::readText() {
    if (++texts_ > kMaxTotalTexts)
        throw IoError("Malformed step list: more than " + std::to_string(kMaxTotalTexts) + " texts");
    uint32_t n = readCount(kMaxTextBytes, "text byte");
    std::string text(n, '\0');
    if (n)
        readExactly(reinterpret_cast<uint8_t*>(text.data()), n);
    // The system calls would end the text at the NUL and act on another path than the one sent.
    if (text.find('\0') != std::string::npos)
        throw IoError("Malformed step list: a text holds a NUL byte");
    return text;
}

bool StepRecordReader::readPresence() {
    uint8_t flag = readByte();
    if (flag > 1)
        throw IoError("Malformed step list: presence flag " + std::to_string(flag));
    return flag == 1;
}

std::string StepRecordReader::readOperand() {
    std::string text = readText();
    if (!text.empty() && text.front() == '-')
        throw IoError("Malformed step list: owner or mode \"" + text + "\" begins with \"-\"");
    return text;
}

std::optional<std::string> StepRecordReader::readOptionalText() {
    if (!readPresence())
        return std::nullopt;
    return readText();
}

std::vector<std::string> StepRecordReader::readTexts() {
    uint32_t n = readCount(kMaxListItems, "list item");
    std::vector<std::string> texts;
    // Each text takes at least its 4-byte count, so a count the rest of the list cannot hold is
    // never reserved; within that, no regrowth doubles the list while it is read.
    uint64_t room = std::min<uint64_t>((kMaxTotalBytes - total_) / 4, kMaxTotalTexts - texts_);
    texts.reserve(static_cast<size_t>(std::min<uint64_t>(n, room)));
    for (uint32_t i = 0; i < n; ++i)
        texts.push_back(readText());
    return texts;
}

std::optional<std::vector<std::string>> StepRecordReader::readOptionalTexts() {
    if (!readPresence())
        return std::nullopt;
    return readTexts();
}

} // namespace tarnhold
