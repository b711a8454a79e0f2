# How every test runs, whoever starts it (./test.sh, a plain `ctest -R X`, dh_auto_test,
# scripts/mutants.py): what a test needs of its environment is a property of the test, set here
# and nowhere else.
#
# - The sanitizers' options and LeakSanitizer's suppressions (scripts/lsan.supp), in every build:
#   a build without sanitizers reads none of them.
# - XDG_RUNTIME_DIR, the private folder every Qt start asks for (mode 700, owned by the user):
#   test-runtime/ in the build folder, made by the test dq_test_runtime, which CTest runs before
#   any test that needs it, whatever -R or -L selects. It is left in place, as Testing/ is, so that
#   two ctest runs in one build never pull it from under each other; it goes with the build folder.
# - QT_QPA_PLATFORM=offscreen for every test but the end-to-end ones (label e2e), which start a
#   display server of their own and keep the caller's platform from the program.
# - A time limit: DQ_E2E_TIMEOUT for every end-to-end test, DQ_TEST_TIMEOUT for the others unless
#   the test gives its own.

set(DQ_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
set(DQ_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    # The Python drivers and their library leave no byte code in the source tree.
    "PYTHONDONTWRITEBYTECODE=1")
# How long CTest lets a test run before it stops it: sized for the sanitizer build on a two-core
# machine, with room to spare. An end-to-end test starts a display server, buses and the program,
# and under ASan the Wayland cases unwind every allocation fully.
set(DQ_TEST_TIMEOUT 120)
set(DQ_E2E_TIMEOUT 300)
# The drivers of the tests written in Python run on Debian's python3, for its python3-xlib and
# python3-pyatspi, and import the session library, the package scripts/xsession.
set(DQ_PYTHON /usr/bin/python3)
set(DQ_PYTHONPATH ${PROJECT_SOURCE_DIR}/scripts)

# The runtime folder, as a fixture every test requires; only in a build with the tests (the
# fuzzers' build has none, and its fuzzers start no toolkit). The environment of a test that is
# not end-to-end is also written to test-environment in the build folder, a VAR=VALUE a line, for
# what runs the build's programs outside CTest (bench/run.sh; a test binary run by hand:
# `env $(cat build/test-environment) build/Unit1/Unit1_test`, after `ctest -R dq_test_runtime`).
function(dq_add_test_runtime)
  add_test(NAME dq_test_runtime
           COMMAND ${CMAKE_COMMAND} -DDIR=${DQ_TEST_RUNTIME_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/TestRuntime.cmake)
  set_tests_properties(dq_test_runtime PROPERTIES FIXTURES_SETUP dq_runtime TIMEOUT 60)
  set_property(GLOBAL PROPERTY DQ_TEST_RUNTIME ON)
  dq_test_environment_for(env "")
  list(JOIN env "\n" lines)
  file(WRITE ${CMAKE_BINARY_DIR}/test-environment "${lines}\n")
endfunction()

# The environment of a test with the given labels, then its own VAR=VALUE... (ARGN), into out.
function(dq_test_environment_for out labels)
  set(env ${DQ_TEST_ENVIRONMENT})
  get_property(runtime GLOBAL PROPERTY DQ_TEST_RUNTIME)
  if(runtime)
    list(APPEND env "XDG_RUNTIME_DIR=${DQ_TEST_RUNTIME_DIR}")
  endif()
  if(NOT "e2e" IN_LIST labels)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  list(APPEND env ${ARGN})
  set(${out} "${env}" PARENT_SCOPE)
endfunction()

# add_test with the environment above: NAME and COMMAND as add_test's; LABELS, TIMEOUT (else
# DQ_TEST_TIMEOUT; an end-to-end test, label e2e, always DQ_E2E_TIMEOUT) and the test's own
# ENVIRONMENT (VAR=VALUE..., after the common one, so that it wins); other PROPERTIES as
# set_tests_properties takes them.
function(dq_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT" "COMMAND;LABELS;ENVIRONMENT;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_NAME OR NOT arg_COMMAND)
    message(FATAL_ERROR "dq_add_test: NAME name COMMAND ... [LABELS ...] [TIMEOUT s] [ENVIRONMENT ...] [PROPERTIES ...]")
  endif()
  if("e2e" IN_LIST arg_LABELS)
    if(DEFINED arg_TIMEOUT)
      message(FATAL_ERROR "dq_add_test: ${arg_NAME}: an end-to-end test has the time limit of them all, DQ_E2E_TIMEOUT")
    endif()
    set(arg_TIMEOUT ${DQ_E2E_TIMEOUT})
  elseif(NOT DEFINED arg_TIMEOUT)
    set(arg_TIMEOUT ${DQ_TEST_TIMEOUT})
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
  dq_test_environment_for(env "${arg_LABELS}" ${arg_ENVIRONMENT})
  set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${arg_TIMEOUT})
  get_property(runtime GLOBAL PROPERTY DQ_TEST_RUNTIME)
  if(runtime)
    set_tests_properties(${arg_NAME} PROPERTIES FIXTURES_REQUIRED dq_runtime)
  endif()
  if(arg_LABELS)
    set_tests_properties(${arg_NAME} PROPERTIES LABELS "${arg_LABELS}")
  endif()
  if(arg_PROPERTIES)
    set_tests_properties(${arg_NAME} PROPERTIES ${arg_PROPERTIES})
  endif()
  set_property(GLOBAL APPEND PROPERTY DQ_TESTS ${arg_NAME})
endfunction()

# One test a case of a driver written in Python, the cases as the driver itself lists them
# (`DRIVER --list-cases`: a name a line, exit code 0), asked at configure time and again whenever
# the driver changes. Each test is named NAME followed by its case and runs the driver with
# COMMAND, where @CASE@ stands for the case. E2E: an end-to-end test (label e2e); else TIMEOUT as
# dq_add_test's. PROPERTIES as dq_add_test's.
function(dq_add_driver_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "E2E" "DRIVER;NAME;TIMEOUT" "COMMAND;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_DRIVER OR NOT arg_NAME)
    message(FATAL_ERROR "dq_add_driver_tests: DRIVER script NAME prefix COMMAND ... [E2E] [TIMEOUT s] [PROPERTIES ...]")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_DRIVER})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${DQ_PYTHONPATH} PYTHONDONTWRITEBYTECODE=1
                          ${DQ_PYTHON} ${arg_DRIVER} --list-cases
                  OUTPUT_VARIABLE cases ERROR_VARIABLE error RESULT_VARIABLE status)
  string(STRIP "${cases}" cases)
  string(REPLACE "\n" ";" cases "${cases}")
  if(NOT status EQUAL 0 OR NOT cases)
    message(FATAL_ERROR "${DQ_PYTHON} ${arg_DRIVER} --list-cases listed no cases (exit status ${status}): ${error}")
  endif()
  set(kind)
  if(arg_E2E)
    set(kind LABELS e2e)
  elseif(DEFINED arg_TIMEOUT)
    set(kind TIMEOUT ${arg_TIMEOUT})
  endif()
  foreach(case IN LISTS cases)
    if(NOT case MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "${arg_DRIVER} --list-cases: '${case}' is not a case's name (letters, digits, _)")
    endif()
    set(command)
    foreach(arg IN LISTS arg_COMMAND)
      string(REPLACE "@CASE@" "${case}" arg "${arg}")
      list(APPEND command "${arg}")
    endforeach()
    dq_add_test(NAME ${arg_NAME}${case} COMMAND ${DQ_PYTHON} ${arg_DRIVER} ${command} ${kind}
                ENVIRONMENT PYTHONPATH=${DQ_PYTHONPATH} PROPERTIES ${arg_PROPERTIES})
  endforeach()
endfunction()

# Registers each GoogleTest test of target as a CTest test, listed when CTest runs rather than at
# build time (the build runs no test binary), with the environment above. Each is named after the
# project's folder it is in, then TEST_PREFIX if given, then GoogleTest's name
# (Unit1.scale1.25.HighDensityTest.RunsAtTheScaleAsked), so that `ctest -R '^Unit1\.'` selects
# one folder's tests. TIMEOUT, LABELS and ENVIRONMENT as dq_add_test's; PROPERTIES are added to
# every test; other arguments (TEST_FILTER, ...) go to gtest_discover_tests as they are.
function(dq_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;TEST_PREFIX" "LABELS;ENVIRONMENT;PROPERTIES")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  if(NOT DEFINED arg_TIMEOUT)
    set(arg_TIMEOUT ${DQ_TEST_TIMEOUT})
  endif()
  set(properties TIMEOUT ${arg_TIMEOUT} FIXTURES_REQUIRED dq_runtime)
  if(arg_LABELS)
    list(APPEND properties LABELS ${arg_LABELS})
  endif()
  # Each call's tests under a list of their own, for the script below.
  get_property(calls TARGET ${target} PROPERTY DQ_GTEST_CALLS)
  math(EXPR calls "${calls} + 1")
  set_property(TARGET ${target} PROPERTY DQ_GTEST_CALLS ${calls})
  set(list_var dq_${target}_${calls}_tests)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${folder}.${arg_TEST_PREFIX}"
                       TEST_LIST ${list_var} ${arg_UNPARSED_ARGUMENTS}
                       PROPERTIES ${properties} ${arg_PROPERTIES})
  # gtest_discover_tests' PROPERTIES cannot carry a list such as ENVIRONMENT's: the environment
  # goes on the tests of that list, in a CTest script that runs right after the discovery. (The
  # list leaves out a test whose name has a square bracket; no test's name has one.)
  dq_test_environment_for(env "${arg_LABELS}" ${arg_ENVIRONMENT})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${list_var}_environment.cmake)
  file(WRITE ${script}
       "if(${list_var})\n"
       "  set_tests_properties(\${${list_var}} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Every test of dir and the folders below it must come from dq_add_test (GoogleTest's are listed
# only when CTest runs, by dq_add_gtests): a plain add_test would run without the environment.
function(dq_check_tests dir)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  get_property(ours GLOBAL PROPERTY DQ_TESTS)
  list(APPEND ours dq_test_runtime)
  foreach(test IN LISTS tests)
    if(NOT test IN_LIST ours)
      message(FATAL_ERROR "${dir}: the test ${test} is added with add_test; use dq_add_test, which gives it "
                          "the environment every test gets (cmake/TestEnvironment.cmake)")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    dq_check_tests(${subdir})
  endforeach()
endfunction()
