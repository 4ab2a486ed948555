# Writes a C++ source that holds the Content files, so that every executable
# carries them and needs nothing beside itself:
#   cmake -DCONTENT_DIR=<dir> -DOUTPUT=<file.cpp> -P embed-content.cmake
# Each file becomes an array of its bytes, listed by the path the converter
# asks for ("Content/<name>") in the order of the names, so that the source,
# like everything built, is the same on every machine.
file(GLOB names RELATIVE ${CONTENT_DIR} ${CONTENT_DIR}/*)
list(SORT names)
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS names)
  file(READ ${CONTENT_DIR}/${name} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
    bytes "${bytes}")
  string(APPEND arrays "constexpr uint8_t kFile${index}[] = {\n    ${bytes}\n};\n")
  string(APPEND entries "    {\"Content/${name}\", kFile${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Made by cmake/embed-content.cmake from the Content folder; not to be edited.

#include <cstdint>

#include \"app/built_in_content.h\"

namespace app {

namespace {

${arrays}
constexpr BuiltInFile kFiles[] = {
${entries}};

}  // namespace

std::span<const BuiltInFile> BuiltInContentFiles() {
    return kFiles;
}

}  // namespace app
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
