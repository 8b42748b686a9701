# Keeps the layers one-way: fails, naming each offending line, when a file under FOLDER includes a
# header from a folder it sits below. The build runs it over src/lib, src/platform and
# src/commands (src/CMakeLists.txt), so an include that runs back up stops the build.
#
#   cmake -DFOLDER=<folder> -DFORBIDDEN=<a|b|c> [-DSTAMP=<file>] -P CheckIncludes.cmake
#
# FORBIDDEN is an alternation of top-level folders beside FOLDER under the include root (FOLDER's
# parent, src), "platform|app" for instance. STAMP is touched when the check passes, so the build
# runs it again only when a file changes.
#
# An include is judged by where it leads, not by how it is spelt: its path is resolved the way the
# compiler looks for it, against the including file's folder (quoted includes only) and against
# the include root, with "." and ".." taken out, and it is refused when either place lies in a
# forbidden folder. "../../platform/x.h" in src/lib/text and "lib/../platform/x.h" anywhere are
# therefore caught as surely as "platform/x.h".
if(NOT DEFINED FOLDER OR NOT DEFINED FORBIDDEN)
  message(FATAL_ERROR "CheckIncludes.cmake needs -DFOLDER=<folder> and -DFORBIDDEN=<a|b|c>")
endif()
if(NOT IS_DIRECTORY "${FOLDER}")
  message(FATAL_ERROR "CheckIncludes.cmake: no folder ${FOLDER}")
endif()
get_filename_component(folder "${FOLDER}" ABSOLUTE)
get_filename_component(root "${folder}" DIRECTORY)

# The folder under the include root that `path` (absolute, normalised) lies in, or "" when it lies
# outside the root or directly in it.
function(top_folder_under_root path out)
  set(${out} "" PARENT_SCOPE)
  cmake_path(IS_PREFIX root "${path}" NORMALIZE inside)
  if(NOT inside)
    return()
  endif()
  file(RELATIVE_PATH relative "${root}" "${path}")
  if(relative MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources "${FOLDER}/*.h" "${FOLDER}/*.hpp" "${FOLDER}/*.cpp" "${FOLDER}/*.in")
list(SORT sources)
set(offending "")
foreach(source IN LISTS sources)
  # Both spellings, "x/..." and <x/...>, and spaces around the hash.
  file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>)")
  get_filename_component(source_dir "${source}" DIRECTORY)
  foreach(hit IN LISTS hits)
    string(REGEX MATCH "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>)" directive "${hit}")
    string(SUBSTRING "${CMAKE_MATCH_1}" 0 1 quote)
    string(REGEX REPLACE "^.(.*).$" "\\1" named "${CMAKE_MATCH_1}")
    set(bases "${root}")
    if(quote STREQUAL "\"")
      list(PREPEND bases "${source_dir}")
    endif()
    foreach(base IN LISTS bases)
      cmake_path(APPEND base "${named}" OUTPUT_VARIABLE target)
      cmake_path(NORMAL_PATH target)
      top_folder_under_root("${target}" top)
      if(top MATCHES "^(${FORBIDDEN})$")
        string(STRIP "${hit}" hit)
        file(RELATIVE_PATH shown "${FOLDER}" "${source}")
        string(APPEND offending "\n  ${shown}: ${hit}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(offending)
  get_filename_component(layer "${FOLDER}" NAME)
  message(FATAL_ERROR "${layer} includes a layer above it (${FORBIDDEN}), which must depend on it "
                      "and not the other way round:${offending}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
