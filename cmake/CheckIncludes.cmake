# Keeps the layers one-way: fails, naming each offending line, when a file under FOLDER includes a
# header from a folder it sits below. The build runs it over src/lib, src/platform and
# src/commands (src/CMakeLists.txt), so an include that runs back up stops the build.
#
#   cmake -DFOLDER=<folder> -DFORBIDDEN=<a|b|c> [-DSTAMP=<file>] -P CheckIncludes.cmake
#
# FORBIDDEN is an alternation of top-level folders under src (the include root), "platform|app"
# for instance. STAMP is touched when the check passes, so the build runs it again only when a
# file changes.
if(NOT DEFINED FOLDER OR NOT DEFINED FORBIDDEN)
  message(FATAL_ERROR "CheckIncludes.cmake needs -DFOLDER=<folder> and -DFORBIDDEN=<a|b|c>")
endif()
if(NOT IS_DIRECTORY "${FOLDER}")
  message(FATAL_ERROR "CheckIncludes.cmake: no folder ${FOLDER}")
endif()

file(GLOB_RECURSE sources "${FOLDER}/*.h" "${FOLDER}/*.hpp" "${FOLDER}/*.cpp" "${FOLDER}/*.in")
list(SORT sources)
set(offending "")
foreach(source IN LISTS sources)
  # Both spellings, "x/..." and <x/...>, and spaces around the hash.
  file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${FORBIDDEN})/")
  foreach(hit IN LISTS hits)
    string(STRIP "${hit}" hit)
    file(RELATIVE_PATH shown "${FOLDER}" "${source}")
    string(APPEND offending "\n  ${shown}: ${hit}")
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
