#include "engine/steps/CopyProgressMonitor.h"

#include "engine/steps/CopyFilesStep.h"

namespace tarnhold {

int64_t CopyProgressMonitor::currentSize(const std::string& file) {
    return step_.bytesCopied(file).value_or(0);
}

} // namespace tarnhold
