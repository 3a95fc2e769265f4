# cmake -DDIR=<build>/pd/vt -DARCHIVE=<file.dek> -P dist.cmake: zips the
# library folder, as one folder vt at the top, and writes its SHA-256 beside.
get_filename_component(parent ${DIR} DIRECTORY)
get_filename_component(folder ${DIR} NAME)
file(REMOVE ${ARCHIVE} ${ARCHIVE}.sha256)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHIVE} --format=zip ${folder}
  WORKING_DIRECTORY ${parent} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dist-pd: cannot write ${ARCHIVE}")
endif()
file(SHA256 ${ARCHIVE} sum)
get_filename_component(name ${ARCHIVE} NAME)
file(WRITE ${ARCHIVE}.sha256 "${sum}  ${name}\n")
