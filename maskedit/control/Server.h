#pragma once
// The library's count of live objects and server locks, which DllCanUnloadNow answers from.

namespace velmira {

void ServerObjectCreated();
void ServerObjectDestroyed();

}  // namespace velmira
