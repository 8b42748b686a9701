# The include check stops on each upward include, whatever its spelling and however its path
# climbs, names every one, and lets a folder through whose includes only look like the layers
# above or pass through them on the way back to their own.
set(check ${CMAKE_CURRENT_LIST_DIR}/../../../cmake/CheckIncludes.cmake)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_CURRENT_LIST_DIR}/upward "-DFORBIDDEN=platform|commands|app"
          -P ${check}
  RESULT_VARIABLE status ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "upward includes passed the check:\n${output}")
endif()
foreach(expected
        "quoted_platform.h: #include \"platform/application.h\""
        "spaced_angled_commands.cpp: #  include <commands/patcher/patch_run.h>"
        "app_in_template.h.in: #include \"app/run.h\""
        "text/climbs_out_to_platform.h: #include \"../../platform/credential_store.h\""
        "dotted_through_own_layer.cpp: #include \"lib/../platform/render_mode.h\"")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${expected}:\n${output}")
  endif()
endforeach()
string(FIND "${output}" "lib/log/log.h" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the check named an include of the folder's own layer:\n${output}")
endif()

set(stamp ${CMAKE_CURRENT_BINARY_DIR}/downward.stamp)
file(REMOVE ${stamp})
execute_process(
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_CURRENT_LIST_DIR}/downward "-DFORBIDDEN=platform|commands|app"
          -DSTAMP=${stamp} -P ${check}
  RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS ${stamp})
  message(FATAL_ERROR "includes that only look like the layers above failed the check:\n${output}")
endif()
