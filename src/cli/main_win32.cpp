// The converter's entry point on Windows. The arguments arrive in UTF-16
// (wmain) and are UTF-8 inside, so that any file name works, whatever the
// system's code page; the console window shows the UTF-8 the converter
// prints. Each executable links the cartridges it accepts
// (rom/accepted_cartridges.h).

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "common/heap.h"
#include "common/utf16.h"
#include "rom/accepted_cartridges.h"

namespace {

// The console shows UTF-8 while the converter prints, and the code page it
// had before once it is done, for the shell that started it.
class Utf8Console {
public:
    Utf8Console() : previous_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
    ~Utf8Console() {
        std::fflush(stdout);
        if (previous_ != 0) {
            SetConsoleOutputCP(previous_);
        }
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    common::TuneTheHeap();
    const Utf8Console console;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(common::Utf8FromWide(argv[i]));
    }
    return cli::RunCommandLine(arguments, rom::AcceptedCartridges());
}
