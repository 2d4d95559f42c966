#pragma once
// A small object run time in the manner of libobjc: classes made and registered by name while the
// program runs, with instance variables and methods; selectors interned by name; messages sent along
// the superclass chain. Classes are objects too: class methods live on the class's metaclass, made
// together with it. The root class "NSObject" offers +alloc, -init, -retain, -release, -dealloc and
// -respondsToSelector:. Every function here is safe to call from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace compat {

struct objc_class;
struct objc_selector;
struct objc_ivar;
using Class = objc_class*;
using SEL = const objc_selector*;
using Ivar = const objc_ivar*;

// Every object starts with its class. Objects of classes written in C++ derive from this and are
// freed by the virtual destructor when their last reference is released.
struct objc_object {
    explicit objc_object(Class cls);
    virtual ~objc_object();
    objc_object(const objc_object&) = delete;
    objc_object& operator=(const objc_object&) = delete;

    Class isa;
    std::atomic<intptr_t> retainCount{1};
    // The instance variables, laid out by the class (and its extra bytes after them).
    std::vector<std::byte> ivars;
};
using id = objc_object*;

// One calling form serves every method: receiver, selector and one pointer-sized argument (0 for a
// method without one); the pointer-sized result is 0 (nil) for methods without one.
using IMP = intptr_t (*)(id self, SEL cmd, intptr_t arg);

struct objc_class : objc_object {
    struct Data;
    objc_class(Class metaclass, std::unique_ptr<Data> data);
    ~objc_class() override;
    std::unique_ptr<Data> data;
};

// Null when nothing of that name has been registered.
Class objc_getClass(const char* name);
// A new class and its metaclass, not yet usable; null when the name is taken. A null superclass makes
// a root class.
Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes);
// Makes the class known by its name; no instance variables can be added afterwards.
void objc_registerClassPair(Class cls);
// False once the class is registered, for a metaclass, or when the name is already used along the chain.
// alignment is the base-2 logarithm of the variable's alignment.
bool class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types);
// False when the class itself already has a method for the selector (a superclass's is overridden).
bool class_addMethod(Class cls, SEL name, IMP imp, const char* types);
const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
bool class_isMetaClass(Class cls);
bool class_respondsToSelector(Class cls, SEL sel);
size_t class_getInstanceSize(Class cls);
Class object_getClass(id obj);

// Pointer-sized instance variables by name; null (and nothing written or read) when the object has
// no such variable or it is smaller than a pointer.
Ivar object_setInstanceVariable(id obj, const char* name, void* value);
Ivar object_getInstanceVariable(id obj, const char* name, void** outValue);

// The one selector of that name, made on first use.
SEL sel_registerName(const char* name);
const char* sel_getName(SEL sel);

// Runs the receiver's method for the selector. A nil receiver answers 0 and runs nothing; a receiver
// without such a method raises std::invalid_argument ("unrecognized selector sent to ...").
intptr_t objc_msgSend(id self, SEL op, intptr_t arg = 0);

// Convenience for the calling code: the selector by name, and object results.
inline intptr_t msg(id self, const char* selector, intptr_t arg = 0) {
    return objc_msgSend(self, sel_registerName(selector), arg);
}
inline id msgObject(id self, const char* selector, intptr_t arg = 0) {
    return reinterpret_cast<id>(msg(self, selector, arg));
}
inline intptr_t argument(const void* pointer) {
    return reinterpret_cast<intptr_t>(pointer);
}

} // namespace compat
