add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# CI builds with warnings as errors (scripts/test-all.sh); a local build only shows them, so that
# a newer compiler's new warning does not stop someone from building.
if(BRISVALE_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12 at -O3 (Release) reports -Wrestrict and -Wstringop-overflow inside libstdc++'s own string
# and vector code once it is inlined into ours (GCC bugs 105329 and 106199, fixed in GCC 13): not
# faults of the caller. The -O2 builds, CI's among them, keep both warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<CONFIG:Release>:-Wno-restrict> $<$<CONFIG:Release>:-Wno-stringop-overflow>)
endif()
