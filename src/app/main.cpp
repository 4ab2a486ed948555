// The converter: accepts the ten known dumps of the game.

#include "app/command_line.h"
#include "app/conversion.h"

int main(int argc, char** argv) {
    app::UseOneHeapForEveryThread();
    return app::RunCommandLine(argc, argv, rom::ProductCartridges());
}
