#include "engine/base/Paths.h"
#include "engine/plan/InstallerPaths.h"
#include "ui/InstallerApplication.h"

namespace tarnhold {

QString InstallerApplication::choiceSummary(const QString& folder, const QString& action) {
    const std::string path = folder.toStdString();
    return "You have chosen to " + action + " in the folder \"" +
           QString::fromStdString(paths::lastComponent(paths::withoutTrailingSlash(path))) +
           "\" on the volume \"" + QString::fromStdString(InstallerPaths::volumeName(path)) + "\".";
}

} // namespace tarnhold
