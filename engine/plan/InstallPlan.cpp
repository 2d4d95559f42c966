#include "engine/plan/InstallPlan.h"

#include "engine/base/Errors.h"
#include "engine/base/Paths.h"
#include "engine/extract/ExtractArchiveStep.h"
#include "engine/plan/GameDiscLocator.h"
#include "engine/resources/InstallerResources.h"
#include "engine/steps/CopyFilesStep.h"
#include "engine/steps/CreateDirectoryStep.h"
#include "engine/steps/DeleteFilesStep.h"
#include "engine/steps/SetOwnerAndModeStep.h"

namespace tarnhold {

namespace {

constexpr const char* kMode = "777";

std::vector<std::string> texts(NameList names) {
    return {names.begin(), names.end()};
}

} // namespace

InstallPlan::InstallPlan(InstallKind kind, std::string installPath, bool withTools)
    : installPath_(std::move(installPath)), fromDisc_(kind == kInstallFromDisc),
      includesGame_(kind != kToolsOnly), withTools_(withTools) {
    if (!isPowerPC())
        unregisterTool_ = InstallerResources::string(InstallerResources::UNREGISTER_TOOL);
}

void InstallPlan::setCdVolume(const std::string& volume) {
    cdVolume_ = volume;
    cachedSteps_.reset();
}

std::shared_ptr<const StepList> InstallPlan::steps() {
    if (!cachedSteps_)
        cachedSteps_ = std::make_shared<const StepList>(build());
    return cachedSteps_;
}

bool InstallPlan::needsEscalation() {
    auto list = steps();
    for (const auto& step : *list) {
        if (step->needsEscalation())
            return true;
    }
    return false;
}

std::string InstallPlan::requiredSpaceText() {
    auto list = steps();
    int64_t total = 0;
    for (const auto& step : *list)
        total += step->requiredBytes();
    return std::to_string(1 + total / 1048576) + " MB";
}

StepList InstallPlan::build() const {
    const std::string& owner = InstallerResources::string(InstallerResources::USER_NAME);
    const std::string tags = installPath_ + "/tags";
    StepList list;
    list.push_back(std::make_shared<CreateDirectoryStep>(installPath_));
    if (fromDisc_) {
        list.push_back(std::make_shared<CreateDirectoryStep>(tags));
        list.push_back(copyTagsStep());
    }
    // A disc installation always goes into a new folder, so only an update has old releases to remove.
    if (!fromDisc_ && includesGame_)
        list.push_back(std::make_shared<DeleteFilesStep>(filesUnder(installPath_, OLD_RELEASE_FILES)));
    if (withTools_)
        list.push_back(std::make_shared<DeleteFilesStep>(filesUnder(installPath_, OLD_TOOL_FILES)));
    if (includesGame_)
        addExtractStep(list, InstallerResources::REQUIRED_ARCHIVE, owner);
    if (includesGame_ && isPowerPC())
        addExtractStep(list, InstallerResources::PPC_ARCHIVE, owner);
    if (withTools_)
        addExtractStep(list, InstallerResources::TOOLS_ARCHIVE, owner);
    list.push_back(std::make_shared<SetOwnerAndModeStep>(installPath_, owner, kMode));
    list.push_back(std::make_shared<SetOwnerAndModeStep>(tags, owner, kMode));
    return list;
}

StepPtr InstallPlan::copyTagsStep() const {
    GameDiscLocator locator(cdVolume_);
    // Without a disc there is nothing to copy from; a copy step with made-up sources would only
    // fail later, in the helper, after the folder had been made.
    if (!locator.found())
        throw IoError("The game disc could not be found.");
    const std::string discTags = *locator.volume() + "/tags";
    NameList names = paths::exists(discTags + "/" + std::string(TAG_NAMES[0])) ? NameList(TAG_NAMES)
                                                                               : NameList(SHORT_TAG_NAMES);
    auto copy = std::make_shared<CopyFilesStep>(filesUnder(discTags, names), installPath_ + "/tags");
    copy->withTargetNames(texts(TAG_NAMES));
    return copy;
}

void InstallPlan::addExtractStep(StepList& list, int archiveSlot, const std::string& owner) const {
    list.push_back(
        std::make_shared<ExtractArchiveStep>(paths::absolute(InstallerResources::archive(archiveSlot).file()),
                                             installPath_, owner, kMode, unregisterTool_));
}

bool InstallPlan::isGameTagsFolder(const std::string& folder) {
    if (!paths::exists(folder))
        return false;
    int n = countPresent(folder, TAG_NAMES);
    if (n == 0)
        n = countPresent(folder, SHORT_TAG_NAMES);
    return n == static_cast<int>(TAG_NAMES.size());
}

int InstallPlan::countPresent(const std::string& folder, NameList names) {
    int n = 0;
    for (std::string_view name : names) {
        if (paths::exists(folder + "/" + std::string(name)))
            ++n;
    }
    return n;
}

int InstallPlan::installStatus(const std::string& path, bool checkPatch) {
    if (!paths::isFolder(path))
        return 2;
    int n = countPresent(path + "/tags", TAG_NAMES);
    if (n == static_cast<int>(TAG_NAMES.size()))
        return 0;
    if (checkPatch && (n > 0 || paths::exists(path + "/plugins/Patch 1.2")))
        return 1;
    return 2;
}

bool InstallPlan::isFullInstall(const std::string& path) {
    return installStatus(path, false) == 0;
}

std::vector<std::string> InstallPlan::filesUnder(const std::string& base, NameList names) {
    std::vector<std::string> files;
    files.reserve(names.size());
    for (std::string_view name : names)
        files.push_back(base + "/" + std::string(name));
    return files;
}

std::optional<std::string> InstallPlan::architectureName() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "i386";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__arm__)
    return "arm";
#elif defined(__powerpc64__)
    return "ppc64";
#elif defined(__powerpc__)
    return "ppc";
#else
    return std::nullopt;
#endif
}

bool InstallPlan::isPowerPCArchitecture(const std::optional<std::string>& name) {
    return !name || paths::startsWith(*name, "ppc");
}

bool InstallPlan::isPowerPC() {
    return isPowerPCArchitecture(architectureName());
}

} // namespace tarnhold
