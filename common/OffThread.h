// RunOffThread: runs a piece of work on a thread of its own while the calling thread's event loop
// keeps turning, and returns when the work is done.
#pragma once

#include <functional>

// The work runs on a new thread; meanwhile the caller's event loop runs (timers, serial events and
// clicks run inside it, re-entrantly, as in Delay). An exception the work throws is thrown again
// here. The work must not touch widgets, nor anything the event loop's handlers use at the same
// time. Without a QCoreApplication the work simply runs on the calling thread.
void RunOffThread(const std::function<void()> &work);
