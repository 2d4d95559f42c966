/*
 * Connects two application menu items to C++ tasks through a delegate object whose class is
 * registered at run time. The constructor registers the class, and earlyStartup() then creates the
 * delegate and makes it the items' target. A chosen item enters at proc3Args, and actionProc reads
 * the handle number stored in the delegate, looks up the enhancer and lets onSelector pick the
 * task. The handle table shares ownership of the enhancer until the disposer runs, when the
 * QCoreApplication object is destroyed.
 */
#include "ui/CocoaUIEnhancer.h"

#include "compat/AppKit.h"
#include "engine/base/Errors.h"
#include "ui/EventThread.h"

#include <QCoreApplication>
#include <map>
#include <mutex>

namespace tarnhold {

using compat::argument;
using compat::id;
using compat::msg;
using compat::msgObject;
using compat::SEL;

namespace {

constexpr const char* kDelegateClassName = "SWTCocoaEnhancerDelegate";
constexpr const char SWT_OBJECT[] = "SWT_OBJECT";

// Both stay null until init() has added the matching method; onSelector compares against them to
// tell the items apart.
SEL sel_preferencesMenuItemSelected_ = nullptr;
SEL sel_aboutMenuItemSelected_ = nullptr;

// The native entry of both action methods.
intptr_t proc3Args(id receiver, SEL selector, intptr_t sender) {
    return CocoaUIEnhancer::actionProc(argument(receiver), argument(selector), sender);
}

// Handles by which the delegate, which only holds a number, finds its enhancer and keeps it alive.
class Handles {
public:
    // The counter is raised before use, so handles start at 1 and 0 can stand for "no handle".
    intptr_t make(std::shared_ptr<CocoaUIEnhancer> enhancer) {
        std::lock_guard guard(lock_);
        table_.emplace(++last_, std::move(enhancer));
        return last_;
    }
    // Returns a shared pointer of its own, so the enhancer outlives the lock and stays alive
    // during the caller's use even if the handle is released meanwhile.
    std::shared_ptr<CocoaUIEnhancer> find(intptr_t handle) {
        std::lock_guard guard(lock_);
        auto found = table_.find(handle);
        return found == table_.end() ? nullptr : found->second;
    }
    void release(intptr_t handle) {
        std::lock_guard guard(lock_);
        if (!table_.erase(handle))
            throw InvalidArgumentError("No handle " + std::to_string(handle));
    }

private:
    std::mutex lock_;
    intptr_t last_ = 0;
    std::map<intptr_t, std::shared_ptr<CocoaUIEnhancer>> table_;
};

Handles& handles() {
    static Handles table;
    return table;
}

} // namespace

CocoaUIEnhancer::CocoaUIEnhancer() {
    // The selector doubles as the mark that the class has been set up, so later enhancers skip
    // init().
    if (!sel_preferencesMenuItemSelected_)
        init();
}

CocoaUIEnhancer::~CocoaUIEnhancer() = default;

void CocoaUIEnhancer::init() {
    try {
        compat::Class cls =
            compat::objc_allocateClassPair(compat::objc_getClass("NSObject"), kDelegateClassName, 0);
        const size_t pointerSize = sizeof(void*);
        // The run time takes the alignment as a power of two: 3 for 8-byte pointers (2^3), 2 for
        // 4-byte ones (2^2).
        const uint8_t alignment = pointerSize == 8 ? 3 : 2;
        // Instance variables can be added only between allocating the class pair and registering
        // it, so registration comes last.
        compat::class_addIvar(cls, SWT_OBJECT, pointerSize, alignment, "*");
        SEL preferences = compat::sel_registerName("preferencesMenuItemSelected:");
        compat::class_addMethod(cls, preferences, proc3Args, "@:@");
        sel_preferencesMenuItemSelected_ = preferences;
        SEL about = compat::sel_registerName("aboutMenuItemSelected:");
        compat::class_addMethod(cls, about, proc3Args, "@:@");
        sel_aboutMenuItemSelected_ = about;
        compat::objc_registerClassPair(cls);
    } catch (...) {
        printCurrentException();
    }
}

void CocoaUIEnhancer::earlyStartup() {
    // Capturing the bare this is enough, since the call does not return before the task has run.
    eventThread::runAndWait([this] { startupInUI(); });
}

void CocoaUIEnhancer::startupInUI() {
    try {
        // The delegate must exist before the menu is hooked, because hooking passes it as the
        // items' target.
        initDelegateObject();
        hookApplicationMenu();
        // The application object goes last: an event loop may end and run again before it.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, createDisposer());
    } catch (...) {
        printCurrentException();
    }
}

void CocoaUIEnhancer::initDelegateObject() {
    // shared_from_this() needs an owning shared_ptr, which does not exist yet during construction;
    // this is why the work waits for earlyStartup().
    enhancerRef_ = handles().make(shared_from_this());
    delegate_ = msgObject(msgObject(compat::objc_getClass(kDelegateClassName), "alloc"), "init");
    // The variable holds the handle number itself, cast to a pointer; it is not an address and
    // must not be dereferenced.
    compat::object_setInstanceVariable(delegate_, SWT_OBJECT, reinterpret_cast<void*>(enhancerRef_));
}

void CocoaUIEnhancer::hookApplicationMenu() {
    try {
        id app = msgObject(compat::objc_getClass("NSApplication"), "sharedApplication");
        id mainMenu = msgObject(app, "mainMenu");
        msg(mainMenu, "setAutoenablesItems:", 0);
        id appMenu = msgObject(msgObject(mainMenu, "itemAtIndex:", 0), "submenu");
        // Left on, the menu would recompute the states set here.
        msg(appMenu, "setAutoenablesItems:", 0);
        id about = msgObject(appMenu, "itemAtIndex:", kAboutMenuItem);
        setMenuItemAction(about, sel_aboutMenuItemSelected_, delegate_);
        // No task is set yet; setAboutHandler enables the item once there is one.
        msg(about, "setEnabled:", 0);
        id preferences = msgObject(appMenu, "itemAtIndex:", kPreferencesMenuItem);
        setMenuItemAction(preferences, sel_preferencesMenuItemSelected_, delegate_);
        msg(preferences, "setEnabled:", 0);
    } catch (...) {
        printCurrentException();
    }
}

void CocoaUIEnhancer::setMenuItemAction(id item, SEL action, id target) {
    msg(item, "setTarget:", argument(target));
    msg(item, "setAction:", argument(action));
}

id CocoaUIEnhancer::getAppMenuItem(int index) {
    id app = msgObject(compat::objc_getClass("NSApplication"), "sharedApplication");
    id appMenu = msgObject(msgObject(msgObject(app, "mainMenu"), "itemAtIndex:", 0), "submenu");
    return msgObject(appMenu, "itemAtIndex:", index);
}

void CocoaUIEnhancer::setItemEnabled(int index, bool enabled) {
    eventThread::runAndWait([index, enabled] { msg(getAppMenuItem(index), "setEnabled:", enabled ? 1 : 0); });
}

void CocoaUIEnhancer::setAboutHandler(Task task) {
    // The task is stored before the item is enabled, so a choice made right afterwards finds it.
    aboutHandler_ = std::move(task);
    setItemEnabled(kAboutMenuItem, aboutHandler_ != nullptr);
}

void CocoaUIEnhancer::setPreferencesHandler(Task task) {
    preferencesHandler_ = std::move(task);
    setItemEnabled(kPreferencesMenuItem, preferencesHandler_ != nullptr);
}

void CocoaUIEnhancer::setQuitItemEnabled(bool enabled) {
    setItemEnabled(kQuitMenuItem, enabled);
}

intptr_t CocoaUIEnhancer::actionProc(intptr_t receiver, intptr_t selector, intptr_t /*sender*/) {
    void* ref = nullptr;
    compat::object_getInstanceVariable(reinterpret_cast<id>(receiver), SWT_OBJECT, &ref);
    // A delegate whose variable was not set reads as null, which matches no handle.
    if (!ref)
        return 0;
    // After the disposer has released the handle, find() returns null and the choice is ignored.
    if (auto enhancer = handles().find(reinterpret_cast<intptr_t>(ref)))
        enhancer->onSelector(reinterpret_cast<SEL>(selector));
    return 0;
}

void CocoaUIEnhancer::onSelector(SEL selector) {
    // A disabled item cannot be chosen, so a chosen item always has its task.
    if (selector == sel_aboutMenuItemSelected_ && aboutHandler_)
        aboutHandler_();
    else if (selector == sel_preferencesMenuItemSelected_ && preferencesHandler_)
        preferencesHandler_();
}

std::function<void()> CocoaUIEnhancer::createDisposer() {
    // The captured pointer keeps the enhancer alive through the whole clean-up, even after the
    // table's share is dropped.
    return [self = shared_from_this()] {
        if (self->enhancerRef_ != 0) {
            try {
                handles().release(self->enhancerRef_);
            } catch (...) {
                printCurrentException();
            }
        }
        self->enhancerRef_ = 0;
        // Balances the alloc and init in initDelegateObject.
        if (self->delegate_)
            msg(self->delegate_, "release");
        self->delegate_ = nullptr;
    };
}

} // namespace tarnhold
