# Script mode: writes OUT, a ctest file with one test per suite of PROGRAM.
# A suite's tests run one after another in one process (--gtest_filter),
# which saves a process start and the program's set-up per test.
#   PROGRAM  the test program     OUT    the ctest file to write
#   LABEL    the tests' label     TIMEOUT  seconds per suite
#   TSAN     ON in the ThreadSanitizer build: the suites that draw through the
#            GL driver run without its lock-order checker, which counts the
#            driver's compiler locks as held until it gives up (64 at most);
#            the suites tests/tsan_suites.cmake leaves out are not listed
#   TSAN_SUITES  that file (read when TSAN is ON)
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${rc}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in column 0 and end with '.' (a typed suite adds "  # TypeParam = ...").
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()

if(TSAN)
  include("${TSAN_SUITES}")
  include("${CMAKE_CURRENT_LIST_DIR}/TsanLeaveOut.cmake")
endif()

get_filename_component(program_name "${PROGRAM}" NAME)
set(content "# Written by SuiteTests.cmake from ${program_name} --gtest_list_tests\n")
foreach(suite IN LISTS suites)
  # "world/TerrainTest": two programs may hold suites of one name
  set(name "${LABEL}/${suite}")
  if(TSAN)
    verholt_tsan_left_out("${name}" left_out)
    if(left_out)
      string(APPEND content "# ${name}: left out under ThreadSanitizer (tests/tsan_suites.cmake)\n")
      continue()
    endif()
  endif()
  string(APPEND content
         "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==] TIMEOUT ${TIMEOUT})\n")
  if(TSAN AND suite MATCHES "Gl|Golden|^Gfx")
    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT_MODIFICATION "
                          "[==[TSAN_OPTIONS=string_append::detect_deadlocks=0]==])\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
