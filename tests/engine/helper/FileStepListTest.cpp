// The file steps travel in a step list and come back with the fields they were made with.

#include "MemoryStreams.h"
#include "engine/base/Errors.h"
#include "engine/helper/StepListCodec.h"
#include "engine/steps/CopyFilesStep.h"
#include "engine/steps/CreateDirectoryStep.h"
#include "engine/steps/DeleteFilesStep.h"
#include "engine/steps/RunToolStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"
#include "engine/steps/StepRecord.h"

#include <gtest/gtest.h>

using namespace tarnhold;

TEST(FileStepList, TravellingFileStepsKeepTheirFields) {
    auto named = std::make_shared<CopyFilesStep>(
        std::vector<std::string>{"/d/interna1.ion", "/d/smallins.tal"}, "/g/tags");
    named->withTargetNames({"international small install", "small install"});
    StepList list = {
        std::make_shared<CreateDirectoryStep>("/Applications/Tarnhold II/"),
        std::make_shared<DeleteFilesStep>(std::vector<std::string>{"/g/a", "/g/b c", "/g/\xc3\xa9"}),
        std::make_shared<SetOwnerAndModeStep>("/g/Tarnhold II", "player", "777"),
        std::make_shared<CopyFilesStep>(std::vector<std::string>{"/Volumes/TH2/tags/a.tag"}, "/g/tags"),
        named,
    };
    testsupport::MemoryInputStream in(StepListCodec::encode(list));
    StepList back = StepListCodec::read(in);
    ASSERT_EQ(back.size(), list.size());

    auto dir = std::dynamic_pointer_cast<CreateDirectoryStep>(back[0]);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->directory(), "/Applications/Tarnhold II");

    auto del = std::dynamic_pointer_cast<DeleteFilesStep>(back[1]);
    ASSERT_TRUE(del);
    EXPECT_EQ(del->paths(), (std::vector<std::string>{"/g/a", "/g/b c", "/g/\xc3\xa9"}));

    auto own = std::dynamic_pointer_cast<SetOwnerAndModeStep>(back[2]);
    ASSERT_TRUE(own);
    EXPECT_EQ(std::tuple(own->path(), own->owner(), own->mode()),
              std::tuple("/g/Tarnhold II", "player", "777"));

    auto plain = std::dynamic_pointer_cast<CopyFilesStep>(back[3]);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->sources(), (std::vector<std::string>{"/Volumes/TH2/tags/a.tag"}));
    EXPECT_EQ(plain->destinationFolder(), "/g/tags");
    EXPECT_EQ(plain->targetNames(), std::nullopt);

    auto copy = std::dynamic_pointer_cast<CopyFilesStep>(back[4]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->targetNames(), named->targetNames());
    EXPECT_EQ(copy->destinationFiles(), named->destinationFiles());
}

TEST(FileStepList, CopyTargetNamesMustMatchTheSources) {
    CopyFilesStep step({"/d/a", "/d/b"}, "/g");
    EXPECT_THROW(step.withTargetNames({"only one"}), InvalidArgumentError);

    StepRecordWriter out;
    for (char c : StepListCodec::kMagic)
        out.writeByte(static_cast<uint8_t>(c));
    out.writeByte(StepListCodec::kVersion);
    out.writeUInt32(1);
    out.writeText("CopyFilesStep");
    out.writeTexts({"/d/a", "/d/b"});
    out.writeText("/g");
    out.writeOptionalTexts(std::vector<std::string>{"only one"});
    testsupport::MemoryInputStream in(out.bytes());
    EXPECT_THROW(StepListCodec::read(in), IoError);
}

TEST(FileStepList, TheToolStepDoesNotTravel) {
    EXPECT_THROW(StepListCodec::encode({std::make_shared<RunToolStep>("/t", "a")}), IoError);
}
