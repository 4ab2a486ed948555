#pragma once

#include <string>

// The paths of one conversion: the ROM path exactly as typed, and the
// directory that receives both output files, which is always ".".
struct RomPaths {
    std::string romPath;
    std::string outputDirectory;
};

extern RomPaths romPaths;

void Path_Init(RomPaths& paths, const std::string& romPath);

// Cuts the text at its last '.' that stands after the last '/' or '\'; a dot
// in the first position is never taken as an extension.
void Path_StripExtension(std::string& text);
