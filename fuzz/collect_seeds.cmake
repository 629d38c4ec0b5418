# Copies the files matching GLOBS under each of DIRS into OUT, a flat
# directory; a file's name there is its path below its directory with the
# slashes turned into underscores. Run by the build (cmake -P).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(count 0)
foreach(dir ${DIRS})
  foreach(glob ${GLOBS})
    file(GLOB_RECURSE found RELATIVE ${dir} ${dir}/${glob})
    foreach(rel ${found})
      string(REPLACE "/" "_" flat ${rel})
      file(COPY_FILE ${dir}/${rel} ${OUT}/${flat})
      math(EXPR count "${count} + 1")
    endforeach()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no seeds for ${OUT} (globs ${GLOBS} in ${DIRS}); build zelvaro_data first")
endif()
