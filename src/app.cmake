# The executable: the UI build, its compilation into an asset table, and brisvale-launcher.
option(BRISVALE_UI_TEST_BUILD "Build the UI with its test-build constants (BRISVALE_UI_MODE=test)" OFF)

set(BRISVALE_UI_DIR ${PROJECT_SOURCE_DIR}/ui)
set(BRISVALE_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(BRISVALE_LOGO ${BRISVALE_UI_DIR}/public/logo.png)

if(BRISVALE_BUILD_UI)
  find_program(NPM_EXECUTABLE npm REQUIRED)
  # Every UI source except installed packages and build output.
  set(ui_sources "")
  file(GLOB ui_top LIST_DIRECTORIES true CONFIGURE_DEPENDS ${BRISVALE_UI_DIR}/*)
  foreach(item ${ui_top})
    get_filename_component(item_name ${item} NAME)
    if(item_name STREQUAL "node_modules" OR item_name STREQUAL "dist")
      continue()
    endif()
    if(IS_DIRECTORY ${item})
      file(GLOB_RECURSE sub CONFIGURE_DEPENDS ${item}/*)
      list(APPEND ui_sources ${sub})
    else()
      list(APPEND ui_sources ${item})
    endif()
  endforeach()
  if(BRISVALE_UI_TEST_BUILD)
    set(ui_mode test)
  else()
    set(ui_mode production)
  endif()
  # What the UI build is given, in a file that changes only with them, so that changing either
  # setting builds the UI again.
  set(ui_settings ${CMAKE_BINARY_DIR}/ui-build-settings.txt)
  file(CONFIGURE OUTPUT ${ui_settings}
       CONTENT "BRISVALE_UI_MODE=${ui_mode}\nBRISVALE_CMS_BASE=${BRISVALE_CMS_BASE}\n")
  # The UI builds into this build folder, so that build folders never share an output.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/ui-build.stamp
    COMMAND ${CMAKE_COMMAND} -E env BRISVALE_UI_MODE=${ui_mode} BRISVALE_CMS_BASE=${BRISVALE_CMS_BASE}
            ${NPM_EXECUTABLE} run build -- --outDir ${BRISVALE_UI_DIST} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/ui-build.stamp
    WORKING_DIRECTORY ${BRISVALE_UI_DIR}
    DEPENDS ${ui_sources} ${ui_settings}
    COMMENT "Building the web UI (${ui_mode})"
    VERBATIM)
  set(ui_dist_dependency ${CMAKE_BINARY_DIR}/ui-build.stamp)
elseif(EXISTS ${BRISVALE_UI_DIR}/dist/index.html)
  # No UI build: embed what the last one left in ui/dist.
  set(BRISVALE_UI_DIST ${BRISVALE_UI_DIR}/dist)
  file(GLOB_RECURSE ui_dist_dependency CONFIGURE_DEPENDS ${BRISVALE_UI_DIST}/*)
else()
  # No UI at all: a one-line page, so the native side still builds and starts.
  file(WRITE ${BRISVALE_UI_DIST}/index.html
       "<!doctype html><html><head><meta charset=\"UTF-8\"><title>Brisvale Launcher</title></head>"
       "<body><div id=\"root\"></div></body></html>\n")
  set(ui_dist_dependency ${BRISVALE_UI_DIST}/index.html)
endif()

pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(brisvale_embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets/embed_assets.cpp)
target_link_libraries(brisvale_embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::GDK_PIXBUF)

set(embedded_cpp ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
set(embedded_bin ${CMAKE_BINARY_DIR}/generated/embedded_assets.bin)
add_custom_command(
  OUTPUT ${embedded_cpp} ${embedded_bin}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND brisvale_embed_assets ${BRISVALE_UI_DIST} ${BRISVALE_LOGO} ${embedded_cpp} ${embedded_bin}
  DEPENDS brisvale_embed_assets ${ui_dist_dependency} ${BRISVALE_LOGO}
  COMMENT "Embedding the web UI"
  VERBATIM)
set_source_files_properties(${embedded_cpp} PROPERTIES OBJECT_DEPENDS ${embedded_bin})
add_library(brisvale_assets STATIC ${embedded_cpp})
target_link_libraries(brisvale_assets PUBLIC brisvale_core)

add_executable(brisvale-launcher ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(brisvale-launcher PRIVATE brisvale_app brisvale_assets)
set_target_properties(brisvale-launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
