#pragma once
// The interface process: the wizard window on the main thread's event loop.

namespace tarnhold {

class InstallerApplication {
public:
    // Runs the interface; returns the process's exit status.
    static int launch();
};

} // namespace tarnhold
