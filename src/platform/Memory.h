#pragma once

// The process's heap as the system sees it.
namespace Memory {

// Gives the heap's free pages back to the system, so that memory a large parse used and freed
// no longer counts as resident. Does nothing where the allocator cannot.
void releaseFreeMemory();

} // namespace Memory
