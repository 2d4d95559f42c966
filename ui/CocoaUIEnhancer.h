#pragma once
// Points the application menu's About and Preferences items at a delegate object of a run-time class
// of ours, runs the program's tasks when they are chosen, and sets whether About, Preferences and Quit
// are enabled. Menu changes run on the event thread; a caller on another thread waits for them.

#include "compat/ObjcRuntime.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tarnhold {

class CocoaUIEnhancer : public std::enable_shared_from_this<CocoaUIEnhancer> {
public:
    using Task = std::function<void()>;

    static constexpr int kAboutMenuItem = 0;
    static constexpr int kPreferencesMenuItem = 2;
    static constexpr int kQuitMenuItem = 10;

    // Registers the delegate class "SWTCocoaEnhancerDelegate" with the run time, once per process.
    // Made through std::make_shared: the delegate finds the enhancer through a handle that shares it.
    CocoaUIEnhancer();
    ~CocoaUIEnhancer();

    // Makes the delegate and hooks About and Preferences (both disabled), on the event thread.
    void earlyStartup();
    // A task enables the item; none disables it.
    void setAboutHandler(Task task);
    void setPreferencesHandler(Task task);
    void setQuitItemEnabled(bool enabled);

    // What the run time calls for both action methods of the delegate class; always nil (0).
    static intptr_t actionProc(intptr_t receiver, intptr_t selector, intptr_t sender);

private:
    static void init();
    void startupInUI();
    void initDelegateObject();
    void hookApplicationMenu();
    static compat::id getAppMenuItem(int index);
    static void setMenuItemAction(compat::id item, compat::SEL action, compat::id target);
    void setItemEnabled(int index, bool enabled);
    void onSelector(compat::SEL selector);
    std::function<void()> createDisposer();

    compat::id delegate_ = nullptr;
    intptr_t enhancerRef_ = 0;
    Task aboutHandler_;
    Task preferencesHandler_;
};

} // namespace tarnhold
