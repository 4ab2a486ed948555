#include "support/sound_stage.h"

#include <algorithm>

#include "app/convert.h"
#include "rom/rom_image.h"

void LoadSoundImage(const Bytes& block, size_t lead, size_t tail) {
    Convert_Reset();
    // Cartridge images are a multiple of 4 bytes long; the tag scans rely on it.
    const size_t length = (lead + block.size() + tail + 3) & ~size_t{3};
    MemBlock image = Mem_Alloc(static_cast<int32_t>(length));
    std::copy(block.begin(), block.end(), image.data() + lead);
    romImage.data = std::move(image);
}
