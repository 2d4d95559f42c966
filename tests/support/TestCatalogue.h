#pragma once
// Loads the resource catalogue once per test process from the built bundle's Resources folder, as
// the interface does at start-up (under Qt's offscreen platform, so no display is needed). Only
// for test programs that link the catalogue.

#include "engine/base/ProcessGlobals.h"
#include "engine/resources/InstallerResources.h"

#include "TestSupport.h"

#include <QGuiApplication>

#include <cstdlib>

namespace support {

inline void loadCatalogueOnce() {
    static bool loaded = [] {
        // Test programs of the interface bring their own application object.
        if (!QCoreApplication::instance()) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            static int argc = 1;
            static char name[] = "catalogue";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv); // kept to the end: Qt objects outlive main badly
        }
        tarnhold::setSetting(tarnhold::INSTALLER_RESOURCE_PATH, bundleResourcesDir());
        tarnhold::InstallerResources::loadAll();
        return true;
    }();
    (void)loaded;
}

} // namespace support
