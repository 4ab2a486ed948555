// The converter: accepts the ten known dumps of the game.

#include "app/command_line.h"

int main(int argc, char** argv) {
    return app::RunCommandLine(argc, argv, rom::ProductCartridges());
}
