/*
 * Allocates and frees MemBlocks, and reports through Sys_Error on a negative size, a failed
 * allocation, or freeing an empty block.
 */
#include "common/memory.h"

#include <new>

#include "common/log.h"

MemBlock Mem_Alloc(int32_t size) {
    // A negative size gets the same message as an allocation that fails.
    if (size < 0) {
        Sys_Error("Mem_Alloc: Out of memory");
    }
    MemBlock block;
    try {
        block.bytes_ = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        Sys_Error("Mem_Alloc: Out of memory");
    }
    block.size_ = size;
    return block;
}

void Mem_Free(MemBlock& block) {
    if (!block) {
        Sys_Error("Mem_Free: Tried to free NULL");
    }
    block.bytes_.reset();
    block.size_ = 0;
}
