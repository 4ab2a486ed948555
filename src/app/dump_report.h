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
// Revision lines. Bytes that are not printable ASCII show as \xNN. The
// verdict of a supported dump that a conversion converts without a copier
// header or an over-dump's surplus names what it leaves out; a refused
// file's says what to do in words, for every system alike.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/log.h"
#include "common/md5.h"
#include "rom/dump_check.h"

namespace app {

std::string VerdictLine(const rom::DumpCheck& check);

// The line a conversion prints before its stages when it leaves part of the
// file out, such as "Leaving out a 512-byte copier header"; empty when it
// converts the file whole.
std::string LeftOutLine(size_t copierHeader, size_t surplus);

void PrintDumpReport(const rom::DumpCheck& check, std::span<const uint8_t> file, const std::string& path,
                     common::Log& log);
// The same with the whole file's MD5 worked out by the caller, such as the
// page's, which works it out while the file is still being read.
void PrintDumpReport(const rom::DumpCheck& check, const common::Md5Digest& md5, const std::string& path,
                     common::Log& log);

}  // namespace app
