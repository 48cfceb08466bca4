# Run by CTest (included from the test folder's CTestTestfile.cmake): lists the
# tests of one GoogleTest executable and registers them, one CTest entry per test
# suite ("<Suite>", run as --gtest_filter=<Suite>.*). Each process start of a
# sanitizer test program costs seconds of CPU (relocating and registering the
# shared libraries, the leak check at exit), far more than most tests, so a suite
# shares one process. The suites named in OV_TEST_ISOLATED, and every suite when
# OV_TEST_EACH_IN_OWN_PROCESS is on, get one entry and one process per test
# ("<Suite>.<Test>"), for tests that leave state behind a later test would see.
#
# Set by the caller: OV_TEST_EXECUTABLE, OV_TEST_LIST_FILE, OV_TEST_ISOLATED,
# OV_TEST_EACH_IN_OWN_PROCESS, OV_TEST_WORKING_DIRECTORY, OV_TEST_TARGET,
# OV_TEST_INCLUDE_FILE.

cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)

if(NOT EXISTS "${OV_TEST_EXECUTABLE}")
  add_test("${OV_TEST_TARGET}_NOT_BUILT" "${OV_TEST_TARGET}_NOT_BUILT")
  cmake_policy(POP)
  return()
endif()

if(NOT EXISTS "${OV_TEST_LIST_FILE}" OR "${OV_TEST_EXECUTABLE}" IS_NEWER_THAN "${OV_TEST_LIST_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${OV_TEST_LIST_FILE}"
   OR "${OV_TEST_INCLUDE_FILE}" IS_NEWER_THAN "${OV_TEST_LIST_FILE}")
  execute_process(COMMAND "${OV_TEST_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${OV_TEST_WORKING_DIRECTORY}"
                  TIMEOUT 120
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listing_result)
  if(NOT listing_result EQUAL 0)
    # A program that cannot list its tests is a failure CTest shows, not a silent gap.
    file(WRITE "${OV_TEST_LIST_FILE}"
         "add_test([==[${OV_TEST_TARGET}_LISTING_FAILED]==] [==[${OV_TEST_EXECUTABLE}]==] --gtest_list_tests)\n")
    include("${OV_TEST_LIST_FILE}")
    # Listed again at the next run.
    file(REMOVE "${OV_TEST_LIST_FILE}")
    cmake_policy(POP)
    return()
  endif()

  # Without failures, a run whose every test skipped (no display, a missing tool)
  # shows as skipped: gtest's summary is then "0 tests" passed and the skipped list
  # to the end. A failure or a sanitizer report after the list is no skip.
  set(nl "\n")
  set(all_skipped "\\[  PASSED  \\] 0 tests\\.${nl}\\[  SKIPPED \\] [0-9]+ tests?, listed below:${nl}(\\[  SKIPPED \\] [^${nl}]+${nl})+$")

  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(out "")
  set(suite "")
  foreach(line IN LISTS lines)
    # Typed and value-parameterised names carry a comment after two spaces.
    string(REGEX REPLACE "  #.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      if(OV_TEST_EACH_IN_OWN_PROCESS OR suite IN_LIST OV_TEST_ISOLATED)
        set(isolated ON)
      else()
        set(isolated OFF)
        string(APPEND out
               "add_test([==[${suite}]==] [==[${OV_TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
               "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${OV_TEST_WORKING_DIRECTORY}]==] "
               "SKIP_REGULAR_EXPRESSION [==[${all_skipped}]==] ENVIRONMENT ALSOFT_DRIVERS=null)\n")
      endif()
    elseif(line MATCHES "^[^ ]")
      # gtest_main's own greeting, not a suite.
      set(suite "")
    elseif(isolated AND NOT suite STREQUAL "")
      string(STRIP "${line}" test)
      set(name "${suite}.${test}")
      string(APPEND out
             "add_test([==[${name}]==] [==[${OV_TEST_EXECUTABLE}]==] [==[--gtest_filter=${name}]==] --gtest_also_run_disabled_tests)\n"
             "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${OV_TEST_WORKING_DIRECTORY}]==] "
             "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] ENVIRONMENT ALSOFT_DRIVERS=null)\n")
      # A test its author switched off is listed but not run (a suite's entry
      # leaves its switched-off tests out by itself).
      if(test MATCHES "^DISABLED_")
        string(APPEND out "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${OV_TEST_LIST_FILE}" "${out}")
endif()

include("${OV_TEST_LIST_FILE}")
cmake_policy(POP)
