#pragma once
// Game folders with some or all tag files, for the chooser tests.

#include "TestSupport.h"
#include "engine/plan/ReleaseTables.h"

#include <string>

namespace chooser_test {

// A game folder whose "tags" folder holds the first tagCount long tag names.
inline void makeGameFolder(const std::string& folder, int tagCount = 5) {
    support::makeDirs(folder + "/tags");
    for (int i = 0; i < tagCount; ++i)
        support::writeFile(folder + "/tags/" + std::string(tarnhold::TAG_NAMES[i]), "tag\n");
}

} // namespace chooser_test
