// The converter: accepts the ten known dumps of the game.

#include "app/command_line.h"
#include "common/heap.h"

int main(int argc, char** argv) {
    common::TuneTheHeap();
    return app::RunCommandLine(argc, argv, rom::ProductCartridges());
}
