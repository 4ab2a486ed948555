#include "app/convert.h"
#include "common/log.h"
#include "common/path.h"
#include "rom/rom_image.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        Log_Printf("Provide the location of the Murken Rom as a command line parameter.");
        return 0;
    }
    Path_Init(romPaths, argv[1]);
    Convert_Run();
    Rom_Close();
    return 0;
}
