#include "common/input_file.h"

#include "common/error.h"
#include "common/path.h"
#include "common/whole_file.h"

namespace common {

std::vector<uint8_t> ReadInputFile(const std::string& path, std::span<const std::string_view> searchOrder) {
    std::vector<uint8_t> bytes;
    for (const std::string_view directory : searchOrder) {
        if (directory.size() + path.size() > kMaxPathLength) {
            continue;
        }
        switch (ReadWholeFile(std::string(directory) + path, bytes)) {
            case WholeFile::NotOpened: continue;
            case WholeFile::Unreadable: Fail("Couldn't read file %s", path.c_str());
            case WholeFile::Read: return bytes;
        }
    }
    Fail("Couldn't read file %s", path.c_str());
}

}  // namespace common
