#include "compat/ObjcRuntime.h"

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

struct compat::objc_selector {
    std::string name;
};

struct compat::objc_ivar {
    std::string name;
    std::string types;
    size_t offset;
    size_t size;
};

struct compat::objc_class::Data {
    std::string name;
    Class superclass = nullptr;
    bool metaclass = false;
    bool registered = false;
    size_t instanceSize = 0;
    size_t extraBytes = 0;
    // Ivars never move once added, so the handles given out stay valid.
    std::vector<std::unique_ptr<objc_ivar>> ivars;
    std::unordered_map<SEL, IMP> methods;
};

namespace compat {

namespace {

// One lock for every table: registration is rare and look-ups are short.
std::mutex& runtimeLock() {
    static std::mutex lock;
    return lock;
}

struct Tables {
    std::map<std::string, std::unique_ptr<objc_selector>, std::less<>> selectors;
    // Every class pair ever allocated (by the name of the class); registered ones are findable.
    std::map<std::string, std::unique_ptr<objc_class>, std::less<>> classes;
    std::map<std::string, std::unique_ptr<objc_class>, std::less<>> metaclasses;
};

Tables& tables() {
    static Tables t;
    return t;
}

SEL internSelector(const char* name) {
    auto& selectors = tables().selectors;
    auto found = selectors.find(name);
    if (found == selectors.end())
        found = selectors.emplace(name, std::make_unique<objc_selector>(objc_selector{name})).first;
    return found->second.get();
}

IMP lookUpMethod(Class cls, SEL sel) {
    for (Class c = cls; c; c = c->data->superclass) {
        auto found = c->data->methods.find(sel);
        if (found != c->data->methods.end())
            return found->second;
    }
    return nullptr;
}

const objc_ivar* findIvar(Class cls, const char* name) {
    for (Class c = cls; c; c = c->data->superclass)
        for (const auto& ivar : c->data->ivars)
            if (ivar->name == name)
                return ivar.get();
    return nullptr;
}

Class allocatePairLocked(Class superclass, const char* name, size_t extraBytes) {
    auto& t = tables();
    if (!name || t.classes.count(name))
        return nullptr;
    // The metaclass chain follows the class chain; the root metaclass inherits from the root class,
    // so classes answer the root's instance methods too.
    auto metaData = std::make_unique<objc_class::Data>();
    metaData->name = name;
    metaData->metaclass = true;
    metaData->superclass = superclass ? superclass->isa : nullptr;
    auto meta = std::make_unique<objc_class>(nullptr, std::move(metaData));
    Class metaclass = meta.get();
    metaclass->isa = metaclass;

    auto data = std::make_unique<objc_class::Data>();
    data->name = name;
    data->superclass = superclass;
    data->instanceSize = superclass ? superclass->data->instanceSize : 0;
    data->extraBytes = extraBytes;
    auto cls = std::make_unique<objc_class>(metaclass, std::move(data));
    Class result = cls.get();
    if (!superclass)
        metaclass->data->superclass = result;
    t.metaclasses.emplace(name, std::move(meta));
    t.classes.emplace(name, std::move(cls));
    return result;
}

intptr_t rootAlloc(id self, SEL, intptr_t) {
    auto* cls = static_cast<Class>(self);
    return argument(new objc_object(cls));
}

intptr_t rootInit(id self, SEL, intptr_t) {
    return argument(self);
}

intptr_t rootRetain(id self, SEL, intptr_t) {
    if (!class_isMetaClass(self->isa))
        ++self->retainCount;
    return argument(self);
}

intptr_t rootRelease(id self, SEL, intptr_t) {
    // Classes live as long as the process.
    if (!class_isMetaClass(self->isa) && --self->retainCount == 0)
        msg(self, "dealloc");
    return 0;
}

intptr_t rootDealloc(id self, SEL, intptr_t) {
    delete self;
    return 0;
}

intptr_t rootRespondsToSelector(id self, SEL, intptr_t sel) {
    return class_respondsToSelector(self->isa, reinterpret_cast<SEL>(sel));
}

// The root class exists before any caller asks for a class.
void ensureRootClass() {
    static const bool made = [] {
        Class root;
        {
            std::lock_guard guard(runtimeLock());
            root = allocatePairLocked(nullptr, "NSObject", 0);
        }
        class_addMethod(root->isa, sel_registerName("alloc"), rootAlloc, "@:");
        class_addMethod(root, sel_registerName("init"), rootInit, "@:");
        class_addMethod(root, sel_registerName("retain"), rootRetain, "@:");
        class_addMethod(root, sel_registerName("release"), rootRelease, "v:");
        class_addMethod(root, sel_registerName("dealloc"), rootDealloc, "v:");
        class_addMethod(root, sel_registerName("respondsToSelector:"), rootRespondsToSelector, "c@::");
        objc_registerClassPair(root);
        return true;
    }();
    (void)made;
}

} // namespace

objc_object::objc_object(Class cls) : isa(cls) {
    if (cls && !cls->data->metaclass)
        ivars.resize(cls->data->instanceSize + cls->data->extraBytes);
}

objc_object::~objc_object() = default;

objc_class::objc_class(Class metaclass, std::unique_ptr<Data> d)
    : objc_object(metaclass), data(std::move(d)) {}

objc_class::~objc_class() = default;

Class objc_getClass(const char* name) {
    ensureRootClass();
    if (!name)
        return nullptr;
    std::lock_guard guard(runtimeLock());
    auto& classes = tables().classes;
    auto found = classes.find(name);
    return found != classes.end() && found->second->data->registered ? found->second.get() : nullptr;
}

Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes) {
    ensureRootClass();
    std::lock_guard guard(runtimeLock());
    return allocatePairLocked(superclass, name, extraBytes);
}

void objc_registerClassPair(Class cls) {
    if (!cls)
        return;
    std::lock_guard guard(runtimeLock());
    cls->data->registered = true;
    cls->isa->data->registered = true;
}

bool class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types) {
    if (!cls || !name || alignment >= 16)
        return false;
    std::lock_guard guard(runtimeLock());
    objc_class::Data& data = *cls->data;
    if (data.registered || data.metaclass || findIvar(cls, name))
        return false;
    const size_t align = size_t(1) << alignment;
    const size_t offset = (data.instanceSize + align - 1) / align * align;
    data.ivars.push_back(std::make_unique<objc_ivar>(objc_ivar{name, types ? types : "", offset, size}));
    data.instanceSize = offset + size;
    return true;
}

bool class_addMethod(Class cls, SEL name, IMP imp, const char* /*types*/) {
    if (!cls || !name || !imp)
        return false;
    std::lock_guard guard(runtimeLock());
    return cls->data->methods.emplace(name, imp).second;
}

const char* class_getName(Class cls) {
    return cls ? cls->data->name.c_str() : "nil";
}

Class class_getSuperclass(Class cls) {
    if (!cls)
        return nullptr;
    std::lock_guard guard(runtimeLock());
    return cls->data->superclass;
}

bool class_isMetaClass(Class cls) {
    return cls && cls->data->metaclass;
}

bool class_respondsToSelector(Class cls, SEL sel) {
    if (!cls || !sel)
        return false;
    std::lock_guard guard(runtimeLock());
    return lookUpMethod(cls, sel) != nullptr;
}

size_t class_getInstanceSize(Class cls) {
    if (!cls)
        return 0;
    std::lock_guard guard(runtimeLock());
    return cls->data->instanceSize;
}

Class object_getClass(id obj) {
    return obj ? obj->isa : nullptr;
}

Ivar object_setInstanceVariable(id obj, const char* name, void* value) {
    if (!obj || !name)
        return nullptr;
    const objc_ivar* ivar;
    {
        std::lock_guard guard(runtimeLock());
        ivar = findIvar(obj->isa, name);
    }
    if (!ivar || ivar->size < sizeof value || ivar->offset + sizeof value > obj->ivars.size())
        return nullptr;
    std::memcpy(obj->ivars.data() + ivar->offset, &value, sizeof value);
    return ivar;
}

Ivar object_getInstanceVariable(id obj, const char* name, void** outValue) {
    if (!obj || !name)
        return nullptr;
    const objc_ivar* ivar;
    {
        std::lock_guard guard(runtimeLock());
        ivar = findIvar(obj->isa, name);
    }
    if (!ivar || ivar->size < sizeof(void*) || ivar->offset + sizeof(void*) > obj->ivars.size())
        return nullptr;
    if (outValue)
        std::memcpy(outValue, obj->ivars.data() + ivar->offset, sizeof(void*));
    return ivar;
}

SEL sel_registerName(const char* name) {
    if (!name)
        return nullptr;
    std::lock_guard guard(runtimeLock());
    return internSelector(name);
}

const char* sel_getName(SEL sel) {
    return sel ? sel->name.c_str() : "<null selector>";
}

intptr_t objc_msgSend(id self, SEL op, intptr_t arg) {
    if (!self)
        return 0;
    IMP imp;
    {
        std::lock_guard guard(runtimeLock());
        imp = op ? lookUpMethod(self->isa, op) : nullptr;
    }
    if (!imp) {
        const bool isClass = class_isMetaClass(self->isa);
        throw std::invalid_argument(std::string(isClass ? "+[" : "-[") + class_getName(self->isa) + " " +
                                    sel_getName(op) + "]: unrecognized selector sent to " +
                                    (isClass ? "class" : "instance"));
    }
    return imp(self, op, arg);
}

} // namespace compat
