# The zip that Windows users download, dist/murken-convert-<version>-win64.zip:
# murken-convert.exe, which holds the Content files, and README.txt and
# LICENSE.txt with Windows' line ends. Its bytes depend on the sources alone
# (cmake/pack-zip.cmake): every file carries the time of SOURCE_DATE_EPOCH,
# which scripts/build-windows.sh sets to the sources' (scripts/lib/source-date.sh);
# the linker and strip stamp the executable with that time too.
set(MURKEN_ZIP_NAME murken-convert-${PROJECT_VERSION}-win64)
set(MURKEN_ZIP_STAGE ${CMAKE_BINARY_DIR}/dist/${MURKEN_ZIP_NAME})
set(MURKEN_ZIP ${CMAKE_BINARY_DIR}/dist/${MURKEN_ZIP_NAME}.zip)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MURKEN_ZIP_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(MURKEN_ZIP_EPOCH 1767225600)  # 2026-01-01 00:00:00 UTC
endif()

configure_file(doc/windows-readme.txt ${MURKEN_ZIP_STAGE}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${MURKEN_ZIP_STAGE}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
# The names go to the packing script in one argument, "|" between them.
string(JOIN "|" MURKEN_ZIP_FILES murken-convert.exe README.txt LICENSE.txt)

add_custom_command(OUTPUT ${MURKEN_ZIP}
  COMMAND ${CMAKE_STRIP} -o ${MURKEN_ZIP_STAGE}/murken-convert.exe $<TARGET_FILE:murken-convert>
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${MURKEN_ZIP_STAGE} -DZIP=${MURKEN_ZIP} -DEPOCH=${MURKEN_ZIP_EPOCH}
          "-DFILES=${MURKEN_ZIP_FILES}"
          -P ${PROJECT_SOURCE_DIR}/cmake/pack-zip.cmake
  DEPENDS murken-convert ${MURKEN_ZIP_STAGE}/README.txt ${MURKEN_ZIP_STAGE}/LICENSE.txt cmake/pack-zip.cmake
  VERBATIM)
add_custom_target(murken-zip ALL DEPENDS ${MURKEN_ZIP})
