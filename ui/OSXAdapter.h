#pragma once
// What the interface asks of the application menu: whether Quit is enabled, and which operation
// About runs. The first call makes and starts the process's one CocoaUIEnhancer.

#include <functional>
#include <memory>

class QObject;

namespace tarnhold {

class CocoaUIEnhancer;

class OSXAdapter {
public:
    static void setQuitEnabled(bool enabled);
    // About calls the target's operation of that name, a slot or Q_INVOKABLE without parameters,
    // and ignores its result. Raises an InvalidArgumentError when the target has no such operation.
    static void setAboutHandler(QObject* target, const char* operation);

private:
    static CocoaUIEnhancer& getEnhancer();
    static std::function<void()> createRunnable(QObject* target, const char* operation);
    static std::shared_ptr<CocoaUIEnhancer> enhancer;
};

} // namespace tarnhold
