#pragma once

// Input and output files.
//
// Output files are replaced atomically: File_Open creates a temporary file
// beside the target, File_Close renames it over the target once it is
// complete. A fatal error (or an interrupting signal) before that removes the
// temporary file, so an earlier output file is never lost or left truncated.
//
// Input files are looked for at the path given, then in three data
// directories into which the path is put whole.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/memory.h"

int File_Open(const std::string& path);
void File_Write(int descriptor, const void* data, int32_t length);
void File_Close(int descriptor);
void File_SetReadOnly(const std::string& path);

// Reads the whole file found first along the search order; fatal with
// "Couldn't read file %s" when none opens or it cannot be read whole.
MemBlock File_Read(const std::string& path);

// Removes every output file that was opened but not closed. Called on the
// way out of a fatal error.
void File_DiscardUnfinished();

// The search order of File_Read as printf formats with one %s. Tests replace
// it to check the order without touching the system's data directories.
std::span<const std::string> File_SearchFormats();
void File_SetSearchFormats(std::span<const std::string> formats);
