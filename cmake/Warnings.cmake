add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# CI builds with warnings as errors (scripts/test-all.sh); a local build only shows them, so that
# a newer compiler's new warning does not stop someone from building.
if(BRISVALE_WERROR)
  add_compile_options(-Werror)
endif()
