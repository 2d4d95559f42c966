#pragma once
// The user's choices (kind of installation, game folder, tools option) turned into the ordered step
// list that the helper runs, with the questions the wizard pages ask of it, and the tag-file checks
// by which the program knows a game disc and a full game installation.

#include "engine/plan/ReleaseTables.h"
#include "engine/steps/InstallStep.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnhold {

// Only 0 and 2 are told apart: every other kind behaves as an update.
using InstallKind = int;
inline constexpr InstallKind kInstallFromDisc = 0;
inline constexpr InstallKind kUpdateInstallation = 1;
inline constexpr InstallKind kToolsOnly = 2;

class InstallPlan {
public:
    // Takes the unregistration tool from the resource catalogue; reads nothing else yet.
    InstallPlan(InstallKind kind, std::string installPath, bool withTools);

    // The disc the caller found; the next list is built afresh and looks for the disc again.
    void setCdVolume(const std::string& volume);
    // Built on first demand (reading the disc, the user name and the archive headers), then the same
    // list until setCdVolume. Shared, so a list handed on outlives the plan and a later rebuild.
    // An error while building passes out and caches nothing; a disc installation whose disc cannot
    // be found is such an error.
    std::shared_ptr<const StepList> steps();
    // Stops at the first step that needs it.
    bool needsEscalation();
    // "<1 + total bytes / 1048576> MB".
    std::string requiredSpaceText();

    const std::string& installPath() const { return installPath_; }

    // All five long names, or no long name and all five short names.
    static bool isGameTagsFolder(const std::string& folder);
    // How many of the names exist (file or folder) in the folder.
    static int countPresent(const std::string& folder, NameList names);
    // 0 full installation; 1 (only with checkPatch) some tag files, or the 1.2 patch plug-in
    // without any; 2 no game installation.
    static int installStatus(const std::string& path, bool checkPatch);
    static bool isFullInstall(const std::string& path);
    // base + "/" + name for each name, in order.
    static std::vector<std::string> filesUnder(const std::string& base, NameList names);
    // From the architecture this program was built for.
    static bool isPowerPC();
    // None (unknown) or a name beginning with "ppc" counts as PowerPC.
    static bool isPowerPCArchitecture(const std::optional<std::string>& name);
    static std::optional<std::string> architectureName();

private:
    StepList build() const;
    StepPtr copyTagsStep() const;
    void addExtractStep(StepList& list, int archiveSlot, const std::string& owner) const;

    std::string installPath_;
    bool fromDisc_;
    bool includesGame_;
    bool withTools_;
    std::optional<std::string> cdVolume_;
    std::optional<std::string> unregisterTool_;
    std::shared_ptr<const StepList> cachedSteps_;
};

} // namespace tarnhold
