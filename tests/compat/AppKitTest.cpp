// The application menu of the shared application, through messages and as a menu bar mirrors it.

#include "compat/AppKit.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace compat;
using namespace compat::appkit;

namespace {

id applicationMenu() {
    id app = msgObject(objc_getClass("NSApplication"), "sharedApplication");
    return msgObject(msgObject(msgObject(app, "mainMenu"), "itemAtIndex:", 0), "submenu");
}

id chosenSender = nullptr;
intptr_t recordSender(id, SEL, intptr_t sender) {
    chosenSender = reinterpret_cast<id>(sender);
    return 0;
}

// Leaves the process-wide menu as it found it.
class AppKitTest : public testing::Test {
protected:
    struct Saved {
        id target;
        intptr_t action;
        intptr_t enabled;
    };
    void SetUp() override {
        menu = applicationMenu();
        autoenables = msg(menu, "autoenablesItems");
        for (int i = 0; i < 11; ++i) {
            id item = msgObject(menu, "itemAtIndex:", i);
            saved.push_back({msgObject(item, "target"), msg(item, "action"), msg(item, "isEnabled")});
        }
    }
    void TearDown() override {
        for (int i = 0; i < 11; ++i) {
            id item = msgObject(menu, "itemAtIndex:", i);
            msg(item, "setTarget:", argument(saved[i].target));
            msg(item, "setAction:", saved[i].action);
            msg(item, "setEnabled:", saved[i].enabled);
        }
        msg(menu, "setAutoenablesItems:", autoenables);
        setApplicationHandlers({});
    }
    id menu = nullptr;
    intptr_t autoenables = 0;
    std::vector<Saved> saved;
};

TEST_F(AppKitTest, TheApplicationMenuHasElevenItemsWithAboutPreferencesAndQuitInTheirPlaces) {
    EXPECT_EQ(msg(menu, "numberOfItems"), 11);
    EXPECT_EQ(applicationMenuTitle(), "Installer");
    auto items = applicationMenuItems();
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0].title, "About Installer");
    EXPECT_EQ(items[2].title, "Preferences\u2026");
    EXPECT_EQ(items[10].title, "Quit Installer");
    EXPECT_EQ(items[10].keyEquivalent, "q");
    for (int i : {1, 3, 5, 9})
        EXPECT_TRUE(items[i].separator) << i;
    EXPECT_TRUE(items[4].hasSubmenu);
    EXPECT_THROW(msg(menu, "itemAtIndex:", 11), std::out_of_range);
}

TEST_F(AppKitTest, AutomaticEnablingFollowsTheActionsAndOwnFlagsHoldOtherwise) {
    ASSERT_TRUE(msg(menu, "autoenablesItems"));
    id quit = msgObject(menu, "itemAtIndex:", 10);
    msg(quit, "setEnabled:", 0);
    auto items = applicationMenuItems();
    EXPECT_FALSE(items[0].enabled) << "nothing answers the standard about panel here";
    EXPECT_FALSE(items[2].enabled) << "Preferences has no action";
    EXPECT_TRUE(items[10].enabled) << "the application answers terminate:, whatever the flag";

    int changes = 0;
    int token = addMenuObserver([&] { ++changes; });
    msg(menu, "setAutoenablesItems:", 0);
    items = applicationMenuItems();
    EXPECT_FALSE(items[10].enabled);
    EXPECT_TRUE(items[0].enabled) << "the flag of a new item is set";
    msg(quit, "setEnabled:", 1);
    EXPECT_TRUE(applicationMenuItems()[10].enabled);
    EXPECT_EQ(changes, 2);
    removeMenuObserver(token);
    msg(quit, "setEnabled:", 1);
    EXPECT_EQ(changes, 2);
}

TEST_F(AppKitTest, ChoosingAnEnabledItemSendsItsActionToItsTargetWithTheItem) {
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), "ChoiceProbe", 0);
    class_addMethod(cls, sel_registerName("picked:"), recordSender, "@:@");
    objc_registerClassPair(cls);
    id target = msgObject(msgObject(cls, "alloc"), "init");
    id about = msgObject(menu, "itemAtIndex:", 0);
    msg(about, "setTarget:", argument(target));
    msg(about, "setAction:", argument(sel_registerName("picked:")));
    msg(menu, "setAutoenablesItems:", 0);

    chosenSender = nullptr;
    chooseApplicationMenuItem(0);
    EXPECT_EQ(chosenSender, about);

    chosenSender = nullptr;
    msg(about, "setEnabled:", 0);
    chooseApplicationMenuItem(0);
    chooseApplicationMenuItem(1);
    chooseApplicationMenuItem(42);
    EXPECT_EQ(chosenSender, nullptr);
    msg(target, "release");
}

TEST_F(AppKitTest, QuitTerminatesThroughTheToolkitsHandler) {
    int terminations = 0;
    setApplicationHandlers({[&] { ++terminations; }, {}, {}});
    chooseApplicationMenuItem(10);
    EXPECT_EQ(terminations, 1);
    chooseApplicationMenuItem(7); // Hide Others: nothing to do, nothing raised
}

} // namespace
