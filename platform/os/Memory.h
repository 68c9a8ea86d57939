#pragma once
// The allocator's policy for the large working buffers of this program.

namespace os {

// Buffers of up to 64 MB are served from the heap and stay there when freed (up to 128 MB held),
// instead of each coming from a fresh mapping of its own. Decoding and turning allocate buffers
// of megabytes for every picture and free them at the end; served by fresh mappings, every run
// would fault all those pages in again, which on machines where page faults are dear costs more
// than the work itself. Set by the codec's decodes and turns, not at the program's start: work
// that holds many middle-sized pictures at once (paging through print previews) keeps far more
// memory under it. Safe to call more than once; the first call decides.
void KeepLargeBuffersInHeap();

}  // namespace os
