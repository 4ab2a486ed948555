#include <windows.h>

#include <commdlg.h>

#include <string>

#include "cli/rom_dialog.h"
#include "common/utf16.h"

namespace cli {

// The filter is pairs of a label and its patterns, each ended by a zero, the
// list by a second one.
std::optional<std::string> AskForRom() {
    static constexpr wchar_t kFilter[] =
        L"Nintendo 64 ROMs (*.z64, *.n64, *.v64, *.bin, *.rom)\0*.z64;*.n64;*.v64;*.bin;*.rom\0"
        L"All files (*.*)\0*.*\0";
    std::wstring path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetConsoleWindow();
    dialog.lpstrFilter = kFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = L"Choose your ROM to convert";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (!GetOpenFileNameW(&dialog)) {
        return std::nullopt;
    }
    path.resize(path.find(L'\0'));
    return common::Utf8FromWide(path);
}

}  // namespace cli
