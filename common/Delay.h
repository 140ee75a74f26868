// Delay: waits a number of milliseconds while the Qt event loop keeps running.
#pragma once

// Runs the event loop until the deadline (timers, serial events and clicks run inside it,
// re-entrantly). Never spins the CPU and never returns before the deadline. Delay(0) only
// processes the pending events. Without a QCoreApplication it simply sleeps.
void Delay(unsigned ms);
