#pragma once
// Handing work to the interface's event thread (the main thread, which runs Qt's event loop).

#include <functional>

namespace tarnhold::eventThread {

// Runs the task later on the event thread, after every task posted before it. An error it raises
// is printed to the error output and the loop goes on.
void post(std::function<void()> task);
// Runs the task on the event thread and waits until it has run; on the event thread, at once.
void runAndWait(std::function<void()> task);
bool isEventThread();

} // namespace tarnhold::eventThread
