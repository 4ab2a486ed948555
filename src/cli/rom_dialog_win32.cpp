#include <windows.h>

#include <commdlg.h>

#include <string>
#include <string_view>

#include "cli/rom_dialog.h"
#include "common/utf16.h"
#include "rom/dump_check.h"

namespace cli {

namespace {

// The filter is pairs of a label and its patterns, each ended by a zero, the
// list by a second one: the ROM files by their customary extensions first,
// then every file.
std::wstring Filter() {
    std::wstring shown;
    std::wstring patterns;
    for (const std::string_view extension : rom::kCustomaryExtensions) {
        const std::wstring pattern = L"*" + common::WideFromUtf8(extension);
        shown += (shown.empty() ? L"" : L", ") + pattern;
        patterns += (patterns.empty() ? L"" : L";") + pattern;
    }
    std::wstring filter = L"Nintendo 64 ROMs (" + shown + L")";
    filter += L'\0';
    filter += patterns;
    filter += L'\0';
    filter += L"All files (*.*)";
    filter += L'\0';
    filter += L"*.*";
    filter += L'\0';
    return filter;
}

}  // namespace

std::optional<std::string> AskForRom() {
    const std::wstring filter = Filter();
    std::wstring path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetConsoleWindow();
    dialog.lpstrFilter = filter.c_str();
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
