# Packs the files of a staged folder into a zip whose bytes depend on the
# files alone (run by windows-zip.cmake as cmake -P, with -DSTAGE=<folder>
# -DZIP=<zip> -DTIME=<"YYYY-MM-DD HH:MM:SS UTC"> -DFILES=<names in STAGE,
# "|" between them>):
# the files in the order given, every one carrying TIME, with the modes 0755
# (the executable) and 0644 whatever the umask they were made under. A zip
# stores its times in local time: the time zone is UTC while it is made.
file(CHMOD_RECURSE ${STAGE}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB executables ${STAGE}/*.exe)
file(CHMOD ${executables}
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
string(REPLACE "|" ";" FILES "${FILES}")
file(REMOVE ${ZIP})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=${TIME}" ${FILES}
  WORKING_DIRECTORY ${STAGE}
  COMMAND_ERROR_IS_FATAL ANY)
