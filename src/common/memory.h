#pragma once

// Zero-filled memory blocks. A block owns its bytes; an empty MemBlock is the
// null block, which Mem_Free refuses. A request for 0 bytes yields a valid,
// non-null block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class MemBlock {
public:
    MemBlock() = default;

    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    int32_t size() const { return size_; }
    std::span<uint8_t> span() { return {bytes_.get(), static_cast<size_t>(size_)}; }
    std::span<const uint8_t> span() const { return {bytes_.get(), static_cast<size_t>(size_)}; }
    explicit operator bool() const { return bytes_ != nullptr; }

private:
    friend MemBlock Mem_Alloc(int32_t size);
    friend void Mem_Free(MemBlock& block);

    std::unique_ptr<uint8_t[]> bytes_;
    int32_t size_ = 0;
};

// A zero-filled block of `size` bytes; fatal when it cannot be had.
MemBlock Mem_Alloc(int32_t size);

// Releases the block and leaves it null; fatal for a block that is already null.
void Mem_Free(MemBlock& block);
