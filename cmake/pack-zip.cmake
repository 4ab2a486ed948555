# Packs the files of a staged folder into a zip whose bytes depend on the
# files alone (run by windows-zip.cmake as cmake -P, with -DSTAGE=<folder>
# -DZIP=<zip> -DEPOCH=<seconds since 1970> -DFILES=<names in STAGE, "|"
# between them>): Info-ZIP's zip, with the files in the order given, without
# the extra fields that record their owners and their access and change
# times, every one carrying the time EPOCH and the mode 0755 (the executable)
# or 0644, whatever the umask they were made under. A zip stores its times
# in local time: the time zone is UTC while it is made.
string(REPLACE "|" ";" FILES "${FILES}")
file(CHMOD_RECURSE ${STAGE}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB executables ${STAGE}/*.exe)
file(CHMOD ${executables}
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(MURKEN_ZIP_PROGRAM zip REQUIRED)
file(REMOVE ${ZIP})
execute_process(COMMAND touch -d @${EPOCH} ${FILES} WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${MURKEN_ZIP_PROGRAM} -X -D -q ${ZIP} ${FILES}
  WORKING_DIRECTORY ${STAGE}
  COMMAND_ERROR_IS_FATAL ANY)
