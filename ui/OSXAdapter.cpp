/*
 * Passes menu requests to one shared CocoaUIEnhancer, made on first use. The About operation is
 * given by name, looked up in the target's meta-object when it is set, and handed to the enhancer
 * as a callable, so a wrong name fails at set-up and not at the click.
 */
#include "ui/OSXAdapter.h"

#include "engine/base/Errors.h"
#include "ui/CocoaUIEnhancer.h"

#include <QMetaMethod>
#include <QObject>
#include <QPointer>

namespace tarnhold {

std::shared_ptr<CocoaUIEnhancer> OSXAdapter::enhancer;

CocoaUIEnhancer& OSXAdapter::getEnhancer() {
    if (!enhancer) {
        // Stored before the start-up, so a start-up that fails is not tried again.
        enhancer = std::make_shared<CocoaUIEnhancer>();
        enhancer->earlyStartup();
    }
    return *enhancer;
}

void OSXAdapter::setQuitEnabled(bool enabled) {
    getEnhancer().setQuitItemEnabled(enabled);
}

void OSXAdapter::setAboutHandler(QObject* target, const char* operation) {
    CocoaUIEnhancer& e = getEnhancer();
    e.setAboutHandler(createRunnable(target, operation));
}

std::function<void()> OSXAdapter::createRunnable(QObject* target, const char* operation) {
    if (!target)
        throw InvalidArgumentError(std::string("No target for the operation ") + operation);
    const QMetaObject* type = target->metaObject();
    // Methods are found by signature, so "handleAboutEvent" is looked up as "handleAboutEvent()";
    // one that needs arguments is not found.
    const QByteArray signature = QMetaObject::normalizedSignature((QByteArray(operation) + "()").constData());
    const int index = type->indexOfMethod(signature.constData());
    if (index < 0)
        throw InvalidArgumentError(std::string("No operation ") + signature.toStdString() + " of " +
                                   type->className());
    const QMetaMethod method = type->method(index);
    // Unlike the original's garbage-collected reference, a raw pointer could outlive its object.
    return [target = QPointer<QObject>(target), method] {
        // Failures end here as printed text, so none reaches the callable's caller.
        try {
            if (!target)
                throw InvalidArgumentError("The About operation's target is gone");
            // A direct call runs the operation on the calling thread before invoke returns; false
            // means it could not be called.
            if (!method.invoke(target.data(), Qt::DirectConnection))
                throw InvalidArgumentError("Could not call " + method.methodSignature().toStdString());
        } catch (...) {
            printCurrentException();
        }
    };
}

} // namespace tarnhold
