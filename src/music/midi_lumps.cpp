/*
 * Names each converted sequence's lump and assembles its Standard MIDI File from a filled
 * MidiSequence. MidiFile relies on totalSize being 14 plus, for each track, 8 plus its event
 * length, which StartSequence and ConvertTrack keep up to date. The header array is copied as it
 * stands, since its fields are already big-endian.
 */
#include "music/midi_lumps.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/byteorder.h"

namespace music {

namespace {

// One name per sequence slot, nine to a row over thirteen rows, 117 in all to match kMaxSequences;
// a sequence's position in the block picks its name.
constexpr std::array<std::string_view, kMaxSequences> kMusicLumpNames = {
    "NOSOUND",  "SNDPUNCH", "SNDSPAWN", "SNDEXPLD", "SNDIMPCT", "SNDPSTOL", "SNDSHTGN", "SNDPLSMA", "SNDBFG",
    "SNDSAWUP", "SNDSWIDL", "SNDSAW1",  "SNDSAW2",  "SNDMISLE", "SNDBFGXP", "SNDPSTRT", "SNDPSTOP", "SNDDORUP",
    "SNDDORDN", "SNDSCMOV", "SNDSWCH1", "SNDSWCH2", "SNDITEM",  "SNDSGCK",  "SNDOOF1",  "SNDTELPT", "SNDOOF2",
    "SNDSHT2F", "SNDLOAD1", "SNDLOAD2", "SNDPPAIN", "SNDPLDIE", "SNDSLOP",  "SNDZSIT1", "SNDZSIT2", "SNDZSIT3",
    "SNDZDIE1", "SNDZDIE2", "SNDZDIE3", "SNDZACT",  "SNDPAIN1", "SNDPAIN2", "SNDDBACT", "SNDSCRCH", "SNDISIT1",
    "SNDISIT2", "SNDIDIE1", "SNDIDIE2", "SNDIACT",  "SNDSGSIT", "SNDSGATK", "SNDSGDIE", "SNDB1SIT", "SNDB1DIE",
    "SNDHDSIT", "SNDHDDIE", "SNDSKATK", "SNDB2SIT", "SNDB2DIE", "SNDPESIT", "SNDPEPN",  "SNDPEDIE", "SNDBSSIT",
    "SNDBSDIE", "SNDBSLFT", "SNDBSSMP", "SNDFTATK", "SNDFTSIT", "SNDFTHIT", "SNDFTDIE", "SNDBDMSL", "SNDRVACT",
    "SNDTRACR", "SNDDART",  "SNDRVHIT", "SNDCYSIT", "SNDCYDTH", "SNDCYHOF", "SNDMETAL", "SNDDOR2U", "SNDDOR2D",
    "SNDPWRUP", "SNDLASER", "SNDBUZZ",  "SNDTHNDR", "SNDLNING", "SNDQUAKE", "SNDDRTHT", "SNDRCACT", "SNDRCATK",
    "SNDRCDIE", "SNDRCPN",  "SNDRCSIT", "MUSAMB01", "MUSAMB02", "MUSAMB03", "MUSAMB04", "MUSAMB05", "MUSAMB06",
    "MUSAMB07", "MUSAMB08", "MUSAMB09", "MUSAMB10", "MUSAMB11", "MUSAMB12", "MUSAMB13", "MUSAMB14", "MUSAMB15",
    "MUSAMB16", "MUSAMB17", "MUSAMB18", "MUSAMB19", "MUSAMB20", "MUSFINAL", "MUSDONE",  "MUSINTRO", "MUSTITLE",
};

}  // namespace

std::string_view MusicLumpName(size_t index) {
    return kMusicLumpNames[index];
}

std::vector<uint8_t> MidiFile(const MidiSequence& sequence) {
    // Sized once from totalSize. Two tracks of 100 and 40 event bytes give 14 + 108 + 48 = 170
    // bytes, and the loop below writes every one of them.
    std::vector<uint8_t> file(static_cast<size_t>(sequence.totalSize));
    uint8_t* out = std::copy(sequence.header.begin(), sequence.header.end(), file.data());
    for (const MidiTrack& track : sequence.tracks) {
        std::memcpy(out, "MTrk", 4);
        // Each chunk takes 8 bytes ahead of its events: the tag, then the length as big-endian, so
        // the events go in at out + 8.
        common::WriteBe32(out + 4, static_cast<uint32_t>(track.data.size()));
        out = std::copy(track.data.begin(), track.data.end(), out + 8);
    }
    return file;
}

}  // namespace music
