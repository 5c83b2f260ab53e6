# Script mode: writes OUT, a ctest file with one test per suite of PROGRAM,
# or per bundle of up to PER_TEST suites of it. The tests of a suite or bundle
# run one after another in one process (--gtest_filter=A.*:B.*), which saves a
# process start and the program's set-up per test.
#   PROGRAM  the test program     OUT    the ctest file to write
#   LABEL    the tests' label     TIMEOUT  seconds per suite
#   PER_TEST suites per ctest test (default 1). A bundle holds consecutive
#            suites of the listing and is named after its first suite and
#            the count of the others ("ui/InterfaceRenderTest+5"); the
#            end-to-end suites (label e2e), which each start a server and a
#            client and run long, stay one per test; the suites that draw
#            through the GL driver are bundled only with each other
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

if(NOT PER_TEST OR LABEL STREQUAL "e2e")
  set(PER_TEST 1)
endif()

get_filename_component(program_name "${PROGRAM}" NAME)
set(content "# Written by SuiteTests.cmake from ${program_name} --gtest_list_tests\n")
# The suites that run, split into those that draw through the GL driver and the others.
set(gl_suites "")
set(other_suites "")
foreach(suite IN LISTS suites)
  # "world/TerrainTest": two programs may hold suites of one name
  if(TSAN)
    verholt_tsan_left_out("${LABEL}/${suite}" left_out)
    if(left_out)
      string(APPEND content "# ${LABEL}/${suite}: left out under ThreadSanitizer (tests/tsan_suites.cmake)\n")
      continue()
    endif()
  endif()
  if(suite MATCHES "Gl|Golden|^Gfx")
    list(APPEND gl_suites "${suite}")
  else()
    list(APPEND other_suites "${suite}")
  endif()
endforeach()

# Writes one ctest test running the suites of the list BUNDLE.
function(add_bundle bundle gl)
  list(GET bundle 0 first)
  list(LENGTH bundle count)
  set(name "${LABEL}/${first}")
  if(count GREATER 1)
    math(EXPR others "${count} - 1")
    string(APPEND name "+${others}")
    string(REPLACE ";" " " listed "${bundle}")
    string(APPEND content "# ${name}: ${listed}\n")
  endif()
  list(TRANSFORM bundle APPEND ".*")
  string(REPLACE ";" ":" filter "${bundle}")
  math(EXPR timeout "${TIMEOUT} * ${count}")
  string(APPEND content
         "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==] TIMEOUT ${timeout})\n")
  if(TSAN AND gl)
    # The GL driver's shader compiler holds more locks than the lock-order checker counts.
    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT_MODIFICATION "
                          "[==[TSAN_OPTIONS=string_append::detect_deadlocks=0]==])\n")
  endif()
  set(content "${content}" PARENT_SCOPE)
endfunction()

# Splits the list SUITES into bundles of even size, at most PER_TEST each.
function(add_bundles suites gl)
  list(LENGTH suites total)
  if(total EQUAL 0)
    return()
  endif()
  math(EXPR bundles "(${total} + ${PER_TEST} - 1) / ${PER_TEST}")
  math(EXPR larger "${total} % ${bundles}")
  set(start 0)
  foreach(i RANGE 1 ${bundles})
    # the first total % bundles bundles take one suite more
    math(EXPR size "${total} / ${bundles}")
    if(i LESS_EQUAL larger)
      math(EXPR size "${size} + 1")
    endif()
    list(SUBLIST suites ${start} ${size} bundle)
    add_bundle("${bundle}" ${gl})
    math(EXPR start "${start} + ${size}")
  endforeach()
  set(content "${content}" PARENT_SCOPE)
endfunction()

# The drawing suites, which run longest, first.
add_bundles("${gl_suites}" TRUE)
add_bundles("${other_suites}" FALSE)
file(WRITE "${OUT}" "${content}")
