#pragma once
// The part of AppKit the application-menu hooks talk to, as classes of our object run time:
// "NSApplication" (+sharedApplication, -mainMenu, -terminate:, -hide:, -hideOtherApplications:,
// -unhideAllApplications:), "NSMenu" (-itemAtIndex:, -numberOfItems, -setAutoenablesItems:,
// -autoenablesItems) and "NSMenuItem" (-submenu, -setTarget:, -target, -setAction:, -action,
// -setEnabled:, -isEnabled). The shared application's main menu has one item whose submenu is the
// application menu of 11 items: About (0), Preferences (2), Services (4), Hide (6), Hide Others (7),
// Show All (8) and Quit (10), with separators between the groups.
//
// Linux has no global menu bar, so the interface toolkit shows this menu itself, as the first menu of
// each window's menu bar; the functions below are what such a mirror needs.
#include "compat/ObjcRuntime.h"

#include <functional>
#include <string>
#include <vector>

namespace compat::appkit {

// The application menu's items, index 0 first, as the user would see them now.
struct MenuItemView {
    std::string title;
    bool separator = false;
    // An item of a menu that enables its items automatically is enabled when it has an action that
    // its target, or the application for an item without a target, answers; otherwise by its own flag.
    bool enabled = false;
    // The key used with the menu-shortcut modifier ("" for none), and whether Option joins it.
    std::string keyEquivalent;
    bool withOption = false;
    bool hasSubmenu = false;
};
std::string applicationMenuTitle();
std::vector<MenuItemView> applicationMenuItems();

// The user chose the item: an enabled item sends its action to its receiver with the item as sender.
// A disabled item, a separator or an item whose action nobody answers does nothing.
void chooseApplicationMenuItem(int index);

// Called (on the thread that made the change) whenever the state of an item of the application menu
// changes. The token removes the observer again.
int addMenuObserver(std::function<void()> observer);
void removeMenuObserver(int token);

// What the application's own actions do, given by the toolkit: terminate (without a handler the process
// exits with status 0), hide every window and show every window again.
struct ApplicationHandlers {
    std::function<void()> terminate;
    std::function<void()> hide;
    std::function<void()> unhideAll;
};
void setApplicationHandlers(ApplicationHandlers handlers);

} // namespace compat::appkit
