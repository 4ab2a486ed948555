#include "support/in_process.h"

#include "app/convert.h"
#include "common/path.h"
#include "rom/rom_image.h"

LoadedRom::LoadedRom(const Bytes& image, const std::string& fileName) {
    dir_.WriteFile(fileName, image);
    Convert_Reset();
    Path_Init(romPaths, (dir_ / fileName).string());
    Rom_Open();
}
