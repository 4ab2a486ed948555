/*
 * Streams an IWAD to the sink: 12 zeroed header bytes first, then each lump padded to 4 bytes as
 * it is added, then a directory of 16-byte entries, and finally the real header written over the
 * start. Lump names, indices and sizes feed an MD5 checksum, which Finish stores as its own lump.
 * Finish must come after every AddLump.
 */
#include "wad/output_wad.h"

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "common/error.h"
#include "common/iwad_format.h"

namespace wad {

namespace {

constexpr int32_t kHeaderSize = 12;
constexpr size_t kEntrySize = 16;
constexpr std::array<uint8_t, 3> kPadding{};

int32_t RaisedSize(int32_t size) {
    // Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
    return size + (4 - size % 4) % 4;
}

std::array<char, 8> NameField(std::string_view name) {
    std::array<char, 8> field{};
    for (size_t i = 0; i < field.size() && i < name.size() && name[i] != '\0'; ++i) {
        field[i] = name[i];
    }
    // Only the first byte has its high bit cleared; the other seven are kept as given.
    field[0] = static_cast<char>(field[0] & 0x7F);
    return field;
}

std::string_view StoredName(const std::array<char, 8>& field) {
    return {field.data(), strnlen(field.data(), field.size())};
}

}  // namespace

IwadBuilder::IwadBuilder(common::Log& log, common::OutputSink& sink) : log_(log), sink_(sink), position_(kHeaderSize) {
    const std::array<uint8_t, kHeaderSize> unknownYet{};
    sink_.Append(unknownYet);
}

void IwadBuilder::AddLump(std::string_view name, std::vector<uint8_t> data) {
    if (directory_.size() >= common::kMaxIwadLumps) {
        common::Fail("Wad_AddLump: More than %i lumps", common::kMaxIwadLumps);
    }
    // Both the raw size and the padded end must stay at or below INT32_MAX, since directory
    // positions are 32-bit.
    if (data.size() > static_cast<size_t>(INT32_MAX - position_) ||
        int64_t{position_} + RaisedSize(static_cast<int32_t>(data.size())) > INT32_MAX) {
        common::Fail("Wad_AddLump: %.8s is too large", std::string(name.substr(0, 8)).c_str());
    }
    const auto size = static_cast<int32_t>(data.size());
    const auto index = static_cast<int32_t>(directory_.size());
    const Entry& entry = directory_.emplace_back(Entry{position_, size, NameField(name)});

    const std::string_view storedName = StoredName(entry.name);
    log_.Progress("Adding Lump: %.*s...", static_cast<int>(storedName.size()), storedName.data());
    checksum_.UpdateString(storedName);
    checksum_.UpdateInt(static_cast<uint32_t>(index));
    checksum_.UpdateInt(static_cast<uint32_t>(size));

    // A zero-size lump writes nothing but still gets a directory entry at the current position.
    position_ += RaisedSize(size);
    if (size > 0) {
        sink_.AppendOwned(std::move(data));
        if (RaisedSize(size) > size) {
            sink_.Append(std::span(kPadding).first(static_cast<size_t>(RaisedSize(size) - size)));
        }
    }
}

void IwadBuilder::Finish() {
    const common::Md5Digest digest = checksum_.Finish();
    AddLump("CHECKSUM", {digest.begin(), digest.end()});
    AddMarker("ENDOFWAD");

    // The directory lands at position_, which is the offset the header records.
    std::vector<uint8_t> directory(directory_.size() * kEntrySize);
    uint8_t* out = directory.data();
    for (const Entry& entry : directory_) {
        common::WriteLe32(out, static_cast<uint32_t>(entry.position));
        common::WriteLe32(out + 4, static_cast<uint32_t>(entry.size));
        std::memcpy(out + 8, entry.name.data(), 8);
        out += kEntrySize;
    }
    sink_.AppendOwned(std::move(directory));

    std::array<uint8_t, kHeaderSize> header{};
    std::memcpy(header.data(), "IWAD", 4);
    common::WriteLe32(header.data() + 4, static_cast<uint32_t>(directory_.size()));
    common::WriteLe32(header.data() + 8, static_cast<uint32_t>(position_));
    // Overwriting the placeholder must follow every append, and Complete must come last.
    sink_.Overwrite(0, header);
    sink_.Complete();
}

}  // namespace wad
