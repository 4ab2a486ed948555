#include "wad/output_wad.h"

#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "common/file.h"
#include "common/log.h"

OutputWad outputWad;
Md5Context checksumContext;

namespace {

constexpr int32_t kHeaderSize = 12;
constexpr int kEntrySize = 16;

int32_t RaisedSize(int32_t size) {
    return size + (4 - size % 4) % 4;
}

// Fatal when the directory is full or the lump would take the file past 2 GiB.
void RequireRoomFor(std::string_view name, int32_t size) {
    if (outputWad.lumpCount >= kMaxLumps) {
        Sys_Error("Wad_AddLump: More than %i lumps", kMaxLumps);
    }
    if (size < 0 || int64_t{outputWad.position} + RaisedSize(size) > INT32_MAX) {
        Sys_Error("Wad_AddLump: %.8s is too large", std::string(name.substr(0, 8)).c_str());
    }
}

void AppendLump(std::string_view name, int32_t size, MemBlock block) {
    const int32_t index = outputWad.lumpCount;
    LumpEntry& entry = outputWad.directory[index];
    entry = LumpEntry{};
    entry.position = outputWad.position;
    entry.size = size;
    for (size_t i = 0; i < entry.name.size() && i < name.size() && name[i] != '\0'; ++i) {
        entry.name[i] = name[i];
    }
    entry.name[0] = static_cast<char>(entry.name[0] & 0x7F);

    const std::string_view storedName = entry.rawName();
    Log_Progress("Adding Lump: %.*s...", static_cast<int>(storedName.size()), storedName.data());

    if (size > 0) {
        outputWad.data[index] = std::move(block);
    }
    Wad_ChecksumLump(storedName, index, size);
    outputWad.lumpCount = index + 1;
    outputWad.position += RaisedSize(size);
}

}  // namespace

void Wad_InitOutput() {
    outputWad = OutputWad{};
    std::memcpy(outputWad.identification.data(), "IWAD", 4);
    outputWad.position = kHeaderSize;
}

void Wad_AddLump(std::string_view name, int32_t size, const uint8_t* data) {
    RequireRoomFor(name, size);
    MemBlock block;
    if (size > 0) {
        block = Mem_Alloc(size);
        std::memcpy(block.data(), data, static_cast<size_t>(size));
    }
    AppendLump(name, size, std::move(block));
}

void Wad_AddLumpBlock(std::string_view name, MemBlock block) {
    const int32_t size = block.size();
    RequireRoomFor(name, size);
    AppendLump(name, size, std::move(block));
}

void Wad_ChecksumLump(std::string_view name, int32_t index, int32_t size) {
    Md5_UpdateString(checksumContext, name.substr(0, 8));
    Md5_UpdateInt(checksumContext, static_cast<uint32_t>(index));
    Md5_UpdateInt(checksumContext, static_cast<uint32_t>(size));
}

void Wad_WriteFile(const std::string& path) {
    const int descriptor = File_Open(path);

    uint8_t header[kHeaderSize];
    std::memcpy(header, outputWad.identification.data(), 4);
    WriteLe32(header + 4, static_cast<uint32_t>(outputWad.lumpCount));
    WriteLe32(header + 8, static_cast<uint32_t>(outputWad.position));
    File_Write(descriptor, header, kHeaderSize);

    constexpr uint8_t kPadding[4] = {};
    for (int i = 0; i < outputWad.lumpCount; ++i) {
        const int32_t size = outputWad.directory[i].size;
        if (size > 0) {
            File_Write(descriptor, outputWad.data[i].data(), size);
            File_Write(descriptor, kPadding, RaisedSize(size) - size);
        }
    }

    std::vector<uint8_t> directory(static_cast<size_t>(outputWad.lumpCount) * kEntrySize);
    for (int i = 0; i < outputWad.lumpCount; ++i) {
        const LumpEntry& entry = outputWad.directory[i];
        uint8_t* out = directory.data() + static_cast<size_t>(i) * kEntrySize;
        WriteLe32(out, static_cast<uint32_t>(entry.position));
        WriteLe32(out + 4, static_cast<uint32_t>(entry.size));
        std::memcpy(out + 8, entry.name.data(), 8);
    }
    File_Write(descriptor, directory.data(), static_cast<int32_t>(directory.size()));

    File_Close(descriptor);
    File_SetReadOnly(path);
}
