#include "app/content_reader.h"

#include "common/input_file.h"

namespace app {

std::vector<uint8_t> ReadContentFromDataDirectories(const std::string& path) {
    return common::ReadInputFile(path);
}

}  // namespace app
