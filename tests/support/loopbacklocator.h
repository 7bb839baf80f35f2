#ifndef LOOPBACKLOCATOR_H
#define LOOPBACKLOCATOR_H

// How long a test's Ethernet search collects the locator's replies. The locator answering them is
// a thread of the test's own process, kept from running as long as the machine keeps the test:
// 150 ms was too short on a loaded machine, and a search that missed the reply found no register.
constexpr int LoopbackLocatorCollectMs = 2000;

#endif // LOOPBACKLOCATOR_H
