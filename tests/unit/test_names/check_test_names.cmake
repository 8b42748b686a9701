# Every case of a parameterised suite is listed under its table row's label: no printed parameter
# ("GetParam() = 88-byte object <...>", which holds addresses and so changes from build to build)
# and no bare index, the name of a case whose suite has no name generator.
execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N RESULT_VARIABLE status OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed:\n${errors}")
endif()

# A case every build has, so that an empty or unreadable list cannot pass.
string(FIND "${listing}" ": Table/LogFolder.FollowsTheVariables/appdata_wins\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the list lacks the log folder's appdata_wins case by its label:\n${listing}")
endif()

string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*(GetParam\\(\\)|TypeParam)[^\n]*" printed "${listing}")
if(printed)
  string(REPLACE ";" "\n  " printed "${printed}")
  message(FATAL_ERROR "cases named by their printed parameter (give the suite test::RowName or a "
                      "generator of its own, and register it with brisvale_unit_suite):\n  ${printed}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*/[0-9]+\n" indexed "${listing}")
if(indexed)
  string(REPLACE ";" "\n  " indexed "${indexed}")
  message(FATAL_ERROR "cases named by an index (give the suite a name generator, "
                      "support/case_name.h):\n  ${indexed}")
endif()
