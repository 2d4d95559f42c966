#include "compat/AppKit.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

namespace compat::appkit {

namespace {

// Guards the fields of every menu, item and the application; never held while a message to another
// object, a handler or an observer runs.
std::mutex& stateLock() {
    static std::mutex lock;
    return lock;
}

struct MenuItem : objc_object {
    using objc_object::objc_object;
    ~MenuItem() override { msg(submenu, "release"); }
    std::string title;
    bool separator = false;
    SEL action = nullptr;
    id target = nullptr; // not retained, as in AppKit
    bool enabled = true;
    id submenu = nullptr;
    std::string keyEquivalent;
    bool withOption = false;
};

struct Menu : objc_object {
    using objc_object::objc_object;
    ~Menu() override {
        for (MenuItem* item : items)
            msg(item, "release");
    }
    std::string title;
    std::vector<MenuItem*> items;
    bool autoenablesItems = true;
};

struct Application : objc_object {
    using objc_object::objc_object;
    Menu* mainMenu = nullptr;
    ApplicationHandlers handlers;
};

std::mutex& observerLock() {
    static std::mutex lock;
    return lock;
}

std::map<int, std::function<void()>>& observers() {
    static std::map<int, std::function<void()>> table;
    return table;
}

void notifyObservers() {
    std::vector<std::function<void()>> toCall;
    {
        std::lock_guard guard(observerLock());
        for (const auto& entry : observers())
            toCall.push_back(entry.second);
    }
    for (const auto& observer : toCall)
        observer();
}

template <typename T, typename F> auto read(id self, F get) {
    std::lock_guard guard(stateLock());
    return get(*static_cast<T*>(self));
}

// A setter of something the menu shows: the change, then the observers.
template <typename T, typename F> intptr_t change(id self, F apply) {
    {
        std::lock_guard guard(stateLock());
        apply(*static_cast<T*>(self));
    }
    notifyObservers();
    return 0;
}

template <typename T> intptr_t nativeAlloc(id self, SEL, intptr_t) {
    return argument(new T(static_cast<Class>(self)));
}

using MethodList = std::initializer_list<std::pair<const char*, IMP>>;

void defineClass(const char* name, MethodList instanceMethods, MethodList classMethods) {
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), name, 0);
    for (const auto& [selector, imp] : instanceMethods)
        class_addMethod(cls, sel_registerName(selector), imp, "");
    for (const auto& [selector, imp] : classMethods)
        class_addMethod(object_getClass(cls), sel_registerName(selector), imp, "");
    objc_registerClassPair(cls);
}

void runHandler(id app, std::function<void()> ApplicationHandlers::*which) {
    if (auto handler = read<Application>(app, [which](Application& a) { return a.handlers.*which; }))
        handler();
}

Application* sharedApplication();

void defineMenuItemClass() {
    defineClass(
        "NSMenuItem",
        {
            {"submenu",
             [](id s, SEL, intptr_t) {
                 return read<MenuItem>(s, [](auto& i) { return argument(i.submenu); });
             }},
            {"target",
             [](id s, SEL, intptr_t) {
                 return read<MenuItem>(s, [](auto& i) { return argument(i.target); });
             }},
            {"action",
             [](id s, SEL, intptr_t) {
                 return read<MenuItem>(s, [](auto& i) { return argument(i.action); });
             }},
            {"isEnabled",
             [](id s, SEL, intptr_t) {
                 return read<MenuItem>(s, [](auto& i) { return intptr_t(i.enabled); });
             }},
            {"setTarget:",
             [](id s, SEL, intptr_t a) {
                 return change<MenuItem>(s, [a](auto& i) { i.target = reinterpret_cast<id>(a); });
             }},
            {"setAction:",
             [](id s, SEL, intptr_t a) {
                 return change<MenuItem>(s, [a](auto& i) { i.action = reinterpret_cast<SEL>(a); });
             }},
            {"setEnabled:",
             [](id s, SEL, intptr_t a) { return change<MenuItem>(s, [a](auto& i) { i.enabled = a != 0; }); }},
        },
        {{"alloc", nativeAlloc<MenuItem>}});
}

void defineMenuClass() {
    defineClass("NSMenu",
                {
                    {"numberOfItems",
                     [](id s, SEL, intptr_t) {
                         return read<Menu>(s, [](auto& m) { return intptr_t(m.items.size()); });
                     }},
                    {"itemAtIndex:",
                     [](id s, SEL, intptr_t index) {
                         return read<Menu>(s, [index](auto& m) {
                             if (index < 0 || size_t(index) >= m.items.size())
                                 throw std::out_of_range("-[NSMenu itemAtIndex:]: index " +
                                                         std::to_string(index) + " beyond bounds");
                             return argument(m.items[size_t(index)]);
                         });
                     }},
                    {"autoenablesItems",
                     [](id s, SEL, intptr_t) {
                         return read<Menu>(s, [](auto& m) { return intptr_t(m.autoenablesItems); });
                     }},
                    {"setAutoenablesItems:",
                     [](id s, SEL, intptr_t a) {
                         return change<Menu>(s, [a](auto& m) { m.autoenablesItems = a != 0; });
                     }},
                },
                {{"alloc", nativeAlloc<Menu>}});
}

void defineApplicationClass() {
    defineClass("NSApplication",
                {
                    {"mainMenu",
                     [](id s, SEL, intptr_t) {
                         return read<Application>(s, [](auto& a) { return argument(a.mainMenu); });
                     }},
                    {"terminate:",
                     [](id s, SEL, intptr_t) -> intptr_t {
                         auto handler = read<Application>(s, [](auto& a) { return a.handlers.terminate; });
                         if (!handler)
                             std::exit(0);
                         handler();
                         return 0;
                     }},
                    {"hide:",
                     [](id s, SEL, intptr_t) -> intptr_t {
                         runHandler(s, &ApplicationHandlers::hide);
                         return 0;
                     }},
                    // Other programs' windows are not ours to hide here.
                    {"hideOtherApplications:", [](id, SEL, intptr_t) -> intptr_t { return 0; }},
                    {"unhideAllApplications:",
                     [](id s, SEL, intptr_t) -> intptr_t {
                         runHandler(s, &ApplicationHandlers::unhideAll);
                         return 0;
                     }},
                },
                {{"sharedApplication", [](id, SEL, intptr_t) { return argument(sharedApplication()); }}});
}

struct ItemSpec {
    const char* title;
    const char* action; // sent to the application (the item has no target)
    const char* key;
    bool withOption;
    bool submenu;
};

Menu* makeMenu(const char* title) {
    auto* menu = reinterpret_cast<Menu*>(msgObject(msgObject(objc_getClass("NSMenu"), "alloc"), "init"));
    menu->title = title;
    return menu;
}

MenuItem* makeItem(const ItemSpec* spec) {
    auto* item =
        reinterpret_cast<MenuItem*>(msgObject(msgObject(objc_getClass("NSMenuItem"), "alloc"), "init"));
    if (!spec) {
        item->separator = true;
        return item;
    }
    item->title = spec->title;
    item->action = spec->action ? sel_registerName(spec->action) : nullptr;
    item->keyEquivalent = spec->key;
    item->withOption = spec->withOption;
    if (spec->submenu)
        item->submenu = makeMenu(spec->title);
    return item;
}

// The menu the toolkit makes for an application bundle named "Installer". Linux has no standard
// about panel, so About answers nothing until the program gives it an action.
Menu* makeApplicationMenu() {
    static const ItemSpec about{"About Installer", "orderFrontStandardAboutPanel:", "", false, false};
    static const ItemSpec preferences{"Preferences\u2026", nullptr, ",", false, false};
    static const ItemSpec services{"Services", nullptr, "", false, true};
    static const ItemSpec hide{"Hide Installer", "hide:", "h", false, false};
    static const ItemSpec hideOthers{"Hide Others", "hideOtherApplications:", "h", true, false};
    static const ItemSpec showAll{"Show All", "unhideAllApplications:", "", false, false};
    static const ItemSpec quit{"Quit Installer", "terminate:", "q", false, false};
    const ItemSpec* layout[] = {&about, nullptr,     &preferences, nullptr, &services, nullptr,
                                &hide,  &hideOthers, &showAll,     nullptr, &quit};
    Menu* menu = makeMenu("Installer");
    for (const ItemSpec* spec : layout)
        menu->items.push_back(makeItem(spec));
    return menu;
}

Application* sharedApplication() {
    static Application* const app = [] {
        auto* made = new Application(objc_getClass("NSApplication"));
        made->mainMenu = makeMenu("");
        MenuItem* first = makeItem(nullptr);
        first->separator = false;
        first->title = "Installer";
        first->submenu = makeApplicationMenu();
        made->mainMenu->items.push_back(first);
        return made;
    }();
    return app;
}

void ensureClasses() {
    static const bool defined = [] {
        defineMenuItemClass();
        defineMenuClass();
        defineApplicationClass();
        return true;
    }();
    (void)defined;
}

Application* application() {
    ensureClasses();
    return reinterpret_cast<Application*>(msgObject(objc_getClass("NSApplication"), "sharedApplication"));
}

Menu* applicationMenu() {
    Application* app = application();
    std::lock_guard guard(stateLock());
    return static_cast<Menu*>(app->mainMenu->items.front()->submenu);
}

// Where an item's action goes: its target, or the application when it has none.
id receiverOf(const MenuItem& item, Application* app) {
    return item.target ? item.target : app;
}

} // namespace

// The classes must exist before anybody looks them up by name.
[[maybe_unused]] static const bool classesDefined = (ensureClasses(), true);

std::string applicationMenuTitle() {
    Menu* menu = applicationMenu();
    std::lock_guard guard(stateLock());
    return menu->title;
}

std::vector<MenuItemView> applicationMenuItems() {
    Application* app = application();
    Menu* menu = applicationMenu();
    struct Raw {
        MenuItemView view;
        SEL action;
        id receiver;
        bool ownFlag;
    };
    std::vector<Raw> raw;
    bool autoenables;
    {
        std::lock_guard guard(stateLock());
        autoenables = menu->autoenablesItems;
        for (const MenuItem* item : menu->items)
            raw.push_back({{item->title, item->separator, false, item->keyEquivalent, item->withOption,
                            item->submenu != nullptr},
                           item->action,
                           receiverOf(*item, app),
                           item->enabled});
    }
    std::vector<MenuItemView> views;
    for (Raw& r : raw) {
        if (!r.view.separator) {
            if (!autoenables)
                r.view.enabled = r.ownFlag;
            else
                r.view.enabled =
                    r.view.hasSubmenu ||
                    (r.action && class_respondsToSelector(object_getClass(r.receiver), r.action));
        }
        views.push_back(r.view);
    }
    return views;
}

void chooseApplicationMenuItem(int index) {
    std::vector<MenuItemView> views = applicationMenuItems();
    if (index < 0 || size_t(index) >= views.size() || !views[size_t(index)].enabled)
        return;
    Application* app = application();
    Menu* menu = applicationMenu();
    MenuItem* item;
    SEL action;
    id receiver;
    {
        std::lock_guard guard(stateLock());
        item = menu->items[size_t(index)];
        action = item->action;
        receiver = receiverOf(*item, app);
    }
    if (action && class_respondsToSelector(object_getClass(receiver), action))
        objc_msgSend(receiver, action, argument(item));
}

int addMenuObserver(std::function<void()> observer) {
    static int lastToken = 0;
    std::lock_guard guard(observerLock());
    observers().emplace(++lastToken, std::move(observer));
    return lastToken;
}

void removeMenuObserver(int token) {
    std::lock_guard guard(observerLock());
    observers().erase(token);
}

void setApplicationHandlers(ApplicationHandlers handlers) {
    Application* app = application();
    std::lock_guard guard(stateLock());
    app->handlers = std::move(handlers);
}

} // namespace compat::appkit
