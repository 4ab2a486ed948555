# The zip that Windows users download, dist/murken-convert-<version>-win64.zip:
# murken-convert.exe with the Content folder beside it, where it looks for
# the files, and README.txt and LICENSE.txt with Windows' line ends. Its
# files come in one order and carry one fixed time, so that the same sources
# make the same zip.
set(MURKEN_ZIP_NAME murken-convert-${PROJECT_VERSION}-win64)
set(MURKEN_ZIP_STAGE ${CMAKE_BINARY_DIR}/dist/${MURKEN_ZIP_NAME})
set(MURKEN_ZIP ${CMAKE_BINARY_DIR}/dist/${MURKEN_ZIP_NAME}.zip)

configure_file(doc/windows-readme.txt ${MURKEN_ZIP_STAGE}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${MURKEN_ZIP_STAGE}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
file(GLOB MURKEN_CONTENT_FILES RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS Content/*)

add_custom_command(OUTPUT ${MURKEN_ZIP}
  COMMAND ${CMAKE_STRIP} -o ${MURKEN_ZIP_STAGE}/murken-convert.exe $<TARGET_FILE:murken-convert>
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/Content ${MURKEN_ZIP_STAGE}/Content
  COMMAND ${CMAKE_COMMAND} -E rm -f ${MURKEN_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${MURKEN_ZIP} --format=zip "--mtime=2026-01-01 00:00:00 UTC"
          murken-convert.exe ${MURKEN_CONTENT_FILES} README.txt LICENSE.txt
  WORKING_DIRECTORY ${MURKEN_ZIP_STAGE}
  DEPENDS murken-convert ${MURKEN_CONTENT_FILES} ${MURKEN_ZIP_STAGE}/README.txt ${MURKEN_ZIP_STAGE}/LICENSE.txt
  VERBATIM)
add_custom_target(murken-zip ALL DEPENDS ${MURKEN_ZIP})
