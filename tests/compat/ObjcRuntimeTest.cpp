// The object run time: classes made by name, instance variables, selectors and message sending.

#include "compat/ObjcRuntime.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace compat;

namespace {

// The receiver's "value" variable plus the argument.
intptr_t addToValue(id self, SEL, intptr_t arg) {
    // The variable holds a number stored as a pointer, not an address: with 40 stored and 2
    // passed, the result is 42.
    void* value = nullptr;
    object_getInstanceVariable(self, "value", &value);
    return reinterpret_cast<intptr_t>(value) + arg;
}

// This and answer8 differ only in their number, so the result of a message shows which method ran.
intptr_t answer7(id, SEL, intptr_t) {
    return 7;
}
intptr_t answer8(id, SEL, intptr_t) {
    return 8;
}

// One counter for the whole process and never reset; TheLastReleaseDeallocates expects exact
// values, so no other test may use countingDealloc.
int deallocations = 0;
intptr_t countingDealloc(id self, SEL, intptr_t) {
    ++deallocations;
    // This method takes the place of the inherited dealloc, so it has to free the object itself.
    delete self;
    return 0;
}

// The caller owns the result with one reference, which a single release gives up.
id make(Class cls) {
    return msgObject(msgObject(cls, "alloc"), "init");
}

TEST(ObjcRuntime, AClassIsFoundByNameOnlyOnceRegisteredAndItsNameStaysTaken) {
    Class nsObject = objc_getClass("NSObject");
    ASSERT_NE(nsObject, nullptr);
    // Names stay taken for the life of the process, so each test makes classes under names of its
    // own.
    Class cls = objc_allocateClassPair(nsObject, "RegistrationProbe", 0);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(objc_getClass("RegistrationProbe"), nullptr);
    // The 3 is the alignment as a power of two: 1 << 3 is 8 bytes.
    EXPECT_TRUE(class_addIvar(cls, "value", sizeof(void*), 3, "*"));
    EXPECT_FALSE(class_addIvar(cls, "value", sizeof(void*), 3, "*")) << "a second variable of the same name";
    objc_registerClassPair(cls);
    EXPECT_EQ(objc_getClass("RegistrationProbe"), cls);
    EXPECT_STREQ(class_getName(cls), "RegistrationProbe");
    EXPECT_EQ(class_getSuperclass(cls), nsObject);
    EXPECT_FALSE(class_addIvar(cls, "late", sizeof(void*), 3, "*")) << "no variables after registration";
    // Null for a taken name, whether the class was made here or was there from the start.
    EXPECT_EQ(objc_allocateClassPair(nsObject, "RegistrationProbe", 0), nullptr);
    EXPECT_EQ(objc_allocateClassPair(nsObject, "NSObject", 0), nullptr);
}

TEST(ObjcRuntime, SelectorsAreOnePerName) {
    SEL a = sel_registerName("aboutMenuItemSelected:");
    // The temporary string has another address, so equal selectors here mean that the text was
    // compared, not the pointer.
    EXPECT_EQ(sel_registerName(std::string("aboutMenuItemSelected:").c_str()), a);
    EXPECT_NE(sel_registerName("preferencesMenuItemSelected:"), a);
    EXPECT_STREQ(sel_getName(a), "aboutMenuItemSelected:");
}

TEST(ObjcRuntime, MessagesRunTheMethodOfTheReceiverOrOfItsNearestSuperclass) {
    Class base = objc_allocateClassPair(objc_getClass("NSObject"), "MessageBase", 0);
    // The one-byte variable comes first on purpose for the size check below: value cannot start at
    // 1, is moved to 8 and ends at 16.
    class_addIvar(base, "flag", 1, 0, "c");
    class_addIvar(base, "value", sizeof(void*), 3, "*");
    SEL add = sel_registerName("addToValue:");
    SEL which = sel_registerName("which");
    EXPECT_TRUE(class_addMethod(base, add, addToValue, "l@:l"));
    EXPECT_FALSE(class_addMethod(base, add, answer7, "l@:l")) << "the class already has one";
    class_addMethod(base, which, answer7, "l@:");
    // A class's own class is its metaclass, and a method added there answers messages sent to the
    // class, not to its objects.
    class_addMethod(object_getClass(base), sel_registerName("classSide"), answer8, "l@:");
    objc_registerClassPair(base);
    Class derived = objc_allocateClassPair(base, "MessageDerived", 0);
    // Only the class's own methods count as duplicates, so the inherited "which" does not stand in
    // the way.
    EXPECT_TRUE(class_addMethod(derived, which, answer8, "l@:")) << "overriding the superclass's";
    objc_registerClassPair(derived);

    // The pointer variable lies after the one-byte flag, aligned to 8.
    EXPECT_EQ(class_getInstanceSize(base), 16u);
    id object = make(derived);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object_getClass(object), derived);
    // The variable is declared in the superclass and found by name through the object of the
    // derived class. The 40 is plain data for addToValue.
    EXPECT_NE(object_setInstanceVariable(object, "value", reinterpret_cast<void*>(40)), nullptr);
    EXPECT_EQ(objc_msgSend(object, add, 2), 42);
    EXPECT_EQ(objc_msgSend(object, which), 8);
    // The override must not have changed the superclass: its own objects still answer 7.
    EXPECT_EQ(objc_msgSend(make(base), which), 7);
    EXPECT_EQ(msg(derived, "classSide"), 8) << "class methods are inherited along the metaclasses";
    EXPECT_EQ(object_setInstanceVariable(object, "flag", nullptr), nullptr) << "smaller than a pointer";
    // A missing name gives null, and the place for the value may be null as well.
    EXPECT_EQ(object_getInstanceVariable(object, "missing", nullptr), nullptr);

    EXPECT_TRUE(msg(object, "respondsToSelector:", argument(add)));
    // classSide lives on the metaclass, so an instance must not claim it.
    EXPECT_FALSE(msg(object, "respondsToSelector:", argument(sel_registerName("classSide"))));
    // Asking the metaclass finds alloc, which is inherited along the metaclasses up to that of
    // NSObject.
    EXPECT_TRUE(class_respondsToSelector(object_getClass(derived), sel_registerName("alloc")));
}

TEST(ObjcRuntime, NilAnswersZeroAndAnUnknownSelectorRaises) {
    // A null receiver gives 0 before any lookup, so even a selector nobody implements does not
    // raise.
    EXPECT_EQ(msg(nullptr, "anything:", 5), 0);
    id object = make(objc_getClass("NSObject"));
    try {
        msg(object, "noSuchMethod:");
        // Reached only when the call above returned instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "-[NSObject noSuchMethod:]: unrecognized selector sent to instance");
    }
    EXPECT_THROW(msg(objc_getClass("NSObject"), "noSuchMethod"), std::invalid_argument);
}

TEST(ObjcRuntime, TheLastReleaseDeallocates) {
    Class cls = objc_allocateClassPair(objc_getClass("NSObject"), "ReleaseProbe", 0);
    // Added before registration; the last release then has to find this method through ordinary
    // lookup.
    class_addMethod(cls, sel_registerName("dealloc"), countingDealloc, "v@:");
    objc_registerClassPair(cls);
    id object = make(cls);
    // Retain returns its receiver. The object now has two references, so the first release must
    // leave it alive and the second must free it.
    EXPECT_EQ(msgObject(object, "retain"), object);
    msg(object, "release");
    EXPECT_EQ(deallocations, 0);
    msg(object, "release");
    EXPECT_EQ(deallocations, 1);
    msg(cls, "release");
    EXPECT_EQ(objc_getClass("ReleaseProbe"), cls) << "classes outlive releases";
}

} // namespace
