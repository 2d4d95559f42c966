// The application-menu hooks: the delegate class, About and Preferences retargeted, and the enabled
// states that the interface sets.

#include "ui/OSXAdapter.h"
#include "compat/AppKit.h"
#include "engine/base/Errors.h"
#include "ui/CocoaUIEnhancer.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tarnhold;
using namespace compat;

namespace {

// Checks the application menu's hooks from two sides: the Objective-C objects behind the items,
// reached by message sends, and the enabled states reported by applicationMenuItems(). AboutTarget
// is an object whose operations are registered by name with OSXAdapter; choosing About then has to
// run them, and the target records the count and, in one of them, the thread. The menu and its
// delegate are shared by the process, so tests set the handler or Quit state they need before
// checking it.
class AboutTarget : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    Qt::HANDLE callingThread = nullptr;
    // Q_INVOKABLE enters the method in the meta-object, where it can be looked up by its name at
    // run time.
    Q_INVOKABLE bool handleAboutEvent() {
        ++calls;
        callingThread = QThread::currentThreadId();
        return false; // ignored
    }
    Q_INVOKABLE void failingAbout() {
        ++calls;
        throw Error("the about window is broken");
    }
};

// Walks from the shared application through its main menu and the first entry's submenu to the
// item, asking afresh on each call.
id appMenuItem(int index) {
    id app = msgObject(objc_getClass("NSApplication"), "sharedApplication");
    id appMenu = msgObject(msgObject(msgObject(app, "mainMenu"), "itemAtIndex:", 0), "submenu");
    return msgObject(appMenu, "itemAtIndex:", index);
}

bool enabledAt(int index) {
    return appkit::applicationMenuItems().at(size_t(index)).enabled;
}

TEST(OSXAdapter, FirstUseRegistersTheDelegateClassAndPointsAboutAndPreferencesAtOneDelegate) {
    OSXAdapter::setQuitEnabled(true);
    Class delegateClass = objc_getClass("SWTCocoaEnhancerDelegate");
    ASSERT_NE(delegateClass, nullptr);
    EXPECT_EQ(class_getInstanceSize(delegateClass), sizeof(void*)) << "one pointer: SWT_OBJECT";
    id delegate = msgObject(appMenuItem(0), "target");
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(object_getClass(delegate), delegateClass);
    EXPECT_EQ(msgObject(appMenuItem(2), "target"), delegate);
    EXPECT_STREQ(sel_getName(reinterpret_cast<SEL>(msg(appMenuItem(0), "action"))), "aboutMenuItemSelected:");
    EXPECT_STREQ(sel_getName(reinterpret_cast<SEL>(msg(appMenuItem(2), "action"))),
                 "preferencesMenuItemSelected:");
    void* ref = nullptr;
    // The lookup returns null when the class has no such variable; the value itself comes back
    // through ref.
    ASSERT_NE(object_getInstanceVariable(delegate, "SWT_OBJECT", &ref), nullptr);
    EXPECT_NE(ref, nullptr);

    // Later calls and later enhancers reuse the class and the started enhancer.
    AboutTarget target;
    OSXAdapter::setAboutHandler(&target, "handleAboutEvent");
    auto second = std::make_shared<CocoaUIEnhancer>();
    EXPECT_EQ(objc_getClass("SWTCocoaEnhancerDelegate"), delegateClass);
    EXPECT_EQ(msgObject(appMenuItem(0), "target"), delegate);
}

TEST(OSXAdapter, QuitShowsTheLastSetting) {
    // The sequence changes the setting in both directions, so a value that sticks after the first
    // change is noticed.
    for (bool enabled : {false, true, false, true}) {
        OSXAdapter::setQuitEnabled(enabled);
        EXPECT_EQ(enabledAt(CocoaUIEnhancer::kQuitMenuItem), enabled);
    }
}

TEST(OSXAdapter, ChoosingAboutRunsTheOperationOncePerChoiceOnTheEventThread) {
    AboutTarget target;
    OSXAdapter::setAboutHandler(&target, "handleAboutEvent");
    EXPECT_TRUE(enabledAt(CocoaUIEnhancer::kAboutMenuItem));
    EXPECT_FALSE(enabledAt(CocoaUIEnhancer::kPreferencesMenuItem)) << "nobody sets a Preferences task";
    appkit::chooseApplicationMenuItem(CocoaUIEnhancer::kAboutMenuItem);
    appkit::chooseApplicationMenuItem(CocoaUIEnhancer::kAboutMenuItem);
    appkit::chooseApplicationMenuItem(CocoaUIEnhancer::kPreferencesMenuItem);
    EXPECT_EQ(target.calls, 2);
    EXPECT_EQ(target.callingThread, QThread::currentThreadId());

    // The delegate's callback ignores selectors other than its two.
    id delegate = msgObject(appMenuItem(0), "target");
    CocoaUIEnhancer::actionProc(argument(delegate), argument(sel_registerName("otherMenuItemSelected:")), 0);
    // A delegate whose variable holds no handle does nothing.
    id stray = msgObject(msgObject(objc_getClass("SWTCocoaEnhancerDelegate"), "alloc"), "init");
    // Made by alloc and init alone, it has no handle stored by an enhancer. The alloc also makes
    // the release below necessary.
    EXPECT_EQ(msg(stray, "aboutMenuItemSelected:"), 0);
    msg(stray, "release");
    EXPECT_EQ(target.calls, 2);
}

TEST(OSXAdapter, AnAboutOperationThatFailsIsPrintedAndGoesNoFurther) {
    AboutTarget target;
    OSXAdapter::setAboutHandler(&target, "failingAbout");
    testing::internal::CaptureStderr();
    appkit::chooseApplicationMenuItem(CocoaUIEnhancer::kAboutMenuItem);
    // Reaching this line shows that the exception did not leave the menu choice; capturing must
    // end before the printed text can be searched.
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(target.calls, 1);
    EXPECT_NE(printed.find("the about window is broken"), std::string::npos) << printed;
}

TEST(OSXAdapter, AnOperationIsFoundByNameOnlyWithoutParameters) {
    AboutTarget target;
    QAction action; // setEnabled takes a flag; trigger takes nothing
    EXPECT_THROW(OSXAdapter::setAboutHandler(&target, "noSuchOperation"), InvalidArgumentError);
    // The name exists here, but the operation takes a bool, so it must be refused like an unknown
    // name.
    EXPECT_THROW(OSXAdapter::setAboutHandler(&action, "setEnabled"), InvalidArgumentError);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    OSXAdapter::setAboutHandler(&action, "trigger");
    appkit::chooseApplicationMenuItem(CocoaUIEnhancer::kAboutMenuItem);
    EXPECT_EQ(triggered, 1);
}

TEST(CocoaUIEnhancer, NoTaskDisablesItsItemWhicheverEnhancerSetsIt) {
    AboutTarget target;
    OSXAdapter::setAboutHandler(&target, "handleAboutEvent");
    // The item is looked up afresh, so an enhancer that never hooked the menu still reaches it.
    auto other = std::make_shared<CocoaUIEnhancer>();
    other->setAboutHandler(nullptr);
    EXPECT_FALSE(enabledAt(CocoaUIEnhancer::kAboutMenuItem));
    // Even an empty function counts as a task and enables the item; null takes the task away.
    other->setPreferencesHandler([] {});
    EXPECT_TRUE(enabledAt(CocoaUIEnhancer::kPreferencesMenuItem));
    other->setPreferencesHandler(nullptr);
    EXPECT_FALSE(enabledAt(CocoaUIEnhancer::kPreferencesMenuItem));
    OSXAdapter::setAboutHandler(&target, "handleAboutEvent");
    EXPECT_TRUE(enabledAt(CocoaUIEnhancer::kAboutMenuItem));
}

TEST(OSXAdapter, ACallerOnAnotherThreadWaitsForTheEventThread) {
    OSXAdapter::setQuitEnabled(true);
    std::atomic<bool> done = false;
    // Starts as true, so the final check passes only if the worker really read false.
    bool seenAfterCall = true;
    std::thread worker([&] {
        OSXAdapter::setQuitEnabled(false);
        seenAfterCall = enabledAt(CocoaUIEnhancer::kQuitMenuItem);
        done = true;
    });
    // The worker's call waits for this thread, so events must be handled here until it is done;
    // joining first would block both threads for good.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The join also orders the worker's write to the plain bool seenAfterCall before the read
    // below.
    worker.join();
    EXPECT_FALSE(seenAfterCall);
}

} // namespace

#include "OSXAdapterTest.moc"
