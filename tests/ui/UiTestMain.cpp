// The interface tests run on Qt's offscreen platform with one application object for the process.

#include "TestSupport.h"
#include "engine/base/ProcessGlobals.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarnhold::setExecutablePath(support::installerExe());
    tarnhold::setSetting(tarnhold::INSTALLER_RESOURCE_PATH, support::bundleResourcesDir());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
