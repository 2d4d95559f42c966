// The travelling file steps come back from their records with the fields they were made with.

#include "engine/base/Errors.h"
#include "engine/steps/CopyFilesStep.h"
#include "engine/steps/CreateDirectoryStep.h"
#include "engine/steps/DeleteFilesStep.h"
#include "engine/steps/RunToolStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"
#include "engine/steps/StepRecord.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarnhold;

namespace {

struct BytesIn : InputStream {
    explicit BytesIn(std::string b) : bytes(std::move(b)) {}
    std::string bytes;
    size_t at = 0;
    using InputStream::read;
    int read(uint8_t* buffer, int offset, int count) override {
        if (at >= bytes.size())
            return -1;
        size_t n = std::min(bytes.size() - at, static_cast<size_t>(count));
        std::memcpy(buffer + offset, bytes.data() + at, n);
        at += n;
        return static_cast<int>(n);
    }
};

// Writes the step's record, reads it back with the kind's reader, and checks nothing is left over.
template <class Step> std::shared_ptr<Step> roundTrip(const Step& step) {
    StepRecordWriter out;
    step.writeRecord(out);
    BytesIn in(out.bytes());
    StepRecordReader reader(in);
    auto back = std::dynamic_pointer_cast<Step>(Step::readRecord(reader));
    EXPECT_EQ(in.at, in.bytes.size());
    return back;
}

} // namespace

TEST(FileStepRecord, TravellingKindsKeepTheirFields) {
    auto dir = roundTrip(CreateDirectoryStep("/Applications/Tarnhold II/"));
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->directory(), "/Applications/Tarnhold II");
    EXPECT_EQ(dir->kind(), "CreateDirectoryStep");

    auto del = roundTrip(DeleteFilesStep({"/g/a", "/g/b c", "/g/\xc3\xa9"}));
    ASSERT_TRUE(del);
    EXPECT_EQ(del->paths(), (std::vector<std::string>{"/g/a", "/g/b c", "/g/\xc3\xa9"}));

    auto own = roundTrip(SetOwnerAndModeStep("/g/Tarnhold II", "player", "777"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->path(), "/g/Tarnhold II");
    EXPECT_EQ(own->owner(), "player");
    EXPECT_EQ(own->mode(), "777");

    auto plain = roundTrip(CopyFilesStep({"/Volumes/TH2/tags/a.tag"}, "/g/tags"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->sources(), (std::vector<std::string>{"/Volumes/TH2/tags/a.tag"}));
    EXPECT_EQ(plain->destinationFolder(), "/g/tags");
    EXPECT_EQ(plain->targetNames(), std::nullopt);

    CopyFilesStep named({"/d/interna1.ion", "/d/smallins.tal"}, "/g/tags");
    named.withTargetNames({"international small install", "small install"});
    auto back = roundTrip(named);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->targetNames(), named.targetNames());
    EXPECT_EQ(back->destinationFiles(), named.destinationFiles());
}

TEST(FileStepRecord, CopyTargetNamesMustMatchTheSources) {
    CopyFilesStep step({"/d/a", "/d/b"}, "/g");
    EXPECT_THROW(step.withTargetNames({"only one"}), InvalidArgumentError);

    StepRecordWriter out;
    out.writeTexts({"/d/a", "/d/b"});
    out.writeText("/g");
    out.writeOptionalTexts(std::vector<std::string>{"only one"});
    BytesIn in(out.bytes());
    StepRecordReader reader(in);
    EXPECT_THROW(CopyFilesStep::readRecord(reader), IoError);
}

TEST(FileStepRecord, RunToolStepDoesNotTravel) {
    StepRecordWriter out;
    EXPECT_THROW(RunToolStep("/t", "a").writeRecord(out), IoError);
}
