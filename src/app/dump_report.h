#pragma once

// What the dump checker (rom/dump_check.h) found, in words: the verdict as
// one line, which also follows the "ERROR: " line of a refused conversion,
// and the report of --identify, one fact a line:
//
//   File:       game.z64
//   Size:       8388608 bytes
//   MD5:        0123456789abcdef0123456789abcdef   (of the whole file as stored)
//   Byte order: big-endian
//   Title:      "MURKEN FIXTURE      "
//   Game code:  NMKE
//   Region:     E
//   Revision:   0
//   Verdict:    a supported dump: region E, revision 0
//
// A file without a cartridge image has no Title, Game code, Region and
// Revision lines. Bytes that are not printable ASCII show as \xNN.

#include <cstdint>
#include <span>
#include <string>

#include "common/log.h"
#include "rom/dump_check.h"

namespace app {

// `path` as typed, for the commands some verdicts suggest.
std::string VerdictLine(const rom::DumpCheck& check, const std::string& path);

void PrintDumpReport(const rom::DumpCheck& check, std::span<const uint8_t> file, const std::string& path,
                     common::Log& log);

}  // namespace app
