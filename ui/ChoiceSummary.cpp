/*
 * Builds the summary sentence from a folder path and an action phrase; the trailing slash goes
 * first, so "/Applications/" is still named "Applications", and each name is reduced to one
 * isolated line.
 */
#include "engine/base/Paths.h"
#include "engine/plan/InstallerPaths.h"
#include "ui/InstallerApplication.h"
#include "ui/LiteralText.h"

namespace tarnhold {

QString InstallerApplication::choiceSummary(const QString& folder, const QString& action) {
    const std::string path = folder.toStdString();
    const auto shown = [](const std::string& name) {
        return isolated(oneLineName(QString::fromStdString(name)));
    };
    return "You have chosen to " + action + " in the folder \"" +
           shown(paths::lastComponent(paths::withoutTrailingSlash(path))) + "\" on the volume \"" +
           shown(InstallerPaths::volumeName(path)) + "\".";
}

} // namespace tarnhold
