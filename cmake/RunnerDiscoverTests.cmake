# Registers one CTest test per test of a suite built on the runner, taken
# from the suite's own listing, so that ctest can pick, run in parallel and
# report each test on its own.
#
#   runner_discover_tests(<target>
#     [TEST_PREFIX <prefix>]           put before each test's name in ctest
#     [TEST_SUFFIX <suffix>]           put after each test's name in ctest
#     [EXTRA_ARGS <arg>...]            given to every test run
#     [DISCOVERY_ARGS <arg>...]        given to the listing only: filters,
#                                      --skip, --exact, --ignored
#     [WORKING_DIRECTORY <dir>]        of the listing and the runs; default:
#                                      the current binary directory
#     [SOURCE_DIR <dir>]               what the tests' relative source paths
#                                      start from; default: the calling
#                                      project's PROJECT_SOURCE_DIR
#     [LABELS <label>...]              the tests' LABELS
#     [TIMEOUT <seconds>]              each test's TIMEOUT
#     [PROPERTIES <name> <value>...]   further test properties
#     [DISCOVERY_TIMEOUT <seconds>]    limit of the listing; default 60
#     [DISCOVERY_MODE POST_BUILD|PRE_TEST])
#
# Each listed test <name> becomes the ctest test <prefix><name><suffix>
# running `<target> --exact <extra args> -- <name>`; the "--" keeps a name
# that starts with "-" from being read as an option. Names keep spaces, ";",
# "[", "]", quotes and backslashes as they are. Each test's DEF_SOURCE_LINE
# is "<absolute source path>:<line>" of its row, as the listing gives it, so
# that IDEs reading ctest's tests open the test's line; a relative path is
# taken from SOURCE_DIR.
#
# The listing is the runner's JSON listing (`-Zunstable-options --format json
# --list` with TEST_BOOTSTRAP set), whose escaped names survive any byte.
# POST_BUILD (the default) lists the tests each time the target is linked;
# PRE_TEST only when ctest starts. In both modes ctest lists them again when
# the executable or the call's arguments are newer than the last listing, so
# the registered tests are those of the binary as built, never of the
# sources as configured.
#
# A test that ctest could not run as it should is left out with a warning
# naming its row's source line: an empty name, one with control characters
# but tabs, one that is not valid UTF-8 (the listing shows its bytes as
# U+FFFD, which selects no such test), and a ctest name of PROPERTIES, which
# ctest cannot give properties (a prefix or suffix makes it another name).
#
# A suite whose table names two rows alike cannot be registered: the listing
# fails, and so does the build (or ctest, in PRE_TEST mode), with the
# runner's "error: two tests are named <name>" lines.
#
# A test whose name no longer selects anything fails: the run says "running
# 0 tests" and would otherwise pass. A test the runner ignores is reported as
# skipped. EXTRA_ARGS must not set --format to something other than pretty
# or terse, nor give --exact (it is given already). PROPERTIES that set
# FAIL_REGULAR_EXPRESSION or SKIP_REGULAR_EXPRESSION replace those two
# detections. Values may use generator expressions.

include_guard(GLOBAL)

include("${CMAKE_CURRENT_LIST_DIR}/RunnerDiscoverTestsScript.cmake")

function(runner_discover_tests target)
  # Found beside this file, whichever directory or project calls.
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunnerDiscoverTestsScript.cmake")
  cmake_parse_arguments(PARSE_ARGV 1 arg
    ""
    "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;SOURCE_DIR;TIMEOUT;DISCOVERY_TIMEOUT;DISCOVERY_MODE"
    "EXTRA_ARGS;DISCOVERY_ARGS;LABELS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "runner_discover_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "runner_discover_tests: ${target} is not a target")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_SOURCE_DIR)
    set(arg_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  if(NOT arg_DISCOVERY_MODE)
    set(arg_DISCOVERY_MODE POST_BUILD)
  endif()
  if(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
    message(FATAL_ERROR "runner_discover_tests: DISCOVERY_MODE must be POST_BUILD or PRE_TEST")
  endif()
  list(LENGTH arg_PROPERTIES property_words)
  math(EXPR odd "${property_words} % 2")
  if(odd)
    message(FATAL_ERROR "runner_discover_tests: PROPERTIES takes pairs of name and value")
  endif()

  # Several calls for one target each get their own files.
  get_property(calls TARGET ${target} PROPERTY RUNNER_DISCOVER_TESTS_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(TARGET ${target} PROPERTY RUNNER_DISCOVER_TESTS_CALLS ${calls})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_discovery${calls}")

  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(config_part "-$<CONFIG>")
    set(ctest_config_part "-\${CTEST_CONFIGURATION_TYPE}")
  else()
    set(config_part "")
    set(ctest_config_part "")
  endif()
  set(params_file "${base}_params${config_part}.cmake")
  set(tests_file "${base}_tests${config_part}.cmake")

  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(params "# What runner_discover_tests was given for ${target}.\n")
  set(RUNNER_DISCOVERY_TARGET "${target}")
  set(RUNNER_DISCOVERY_EXECUTABLE "$<TARGET_FILE:${target}>")
  set(RUNNER_DISCOVERY_TESTS_FILE "${tests_file}")
  set(RUNNER_DISCOVERY_EXECUTOR "${emulator}")
  foreach(name IN ITEMS WORKING_DIRECTORY SOURCE_DIR EXTRA_ARGS DISCOVERY_ARGS LABELS TIMEOUT
                        PROPERTIES DISCOVERY_TIMEOUT TEST_PREFIX TEST_SUFFIX)
    set(RUNNER_DISCOVERY_${name} "${arg_${name}}")
  endforeach()
  # Lists go in as they are, their escaped semicolons included.
  foreach(name IN ITEMS TARGET EXECUTABLE TESTS_FILE EXECUTOR WORKING_DIRECTORY SOURCE_DIR
                        EXTRA_ARGS DISCOVERY_ARGS LABELS TIMEOUT PROPERTIES DISCOVERY_TIMEOUT
                        TEST_PREFIX TEST_SUFFIX)
    _runner_cmake_argument(value "${RUNNER_DISCOVERY_${name}}")
    string(APPEND params "set(RUNNER_DISCOVERY_${name} ${value})\n")
  endforeach()
  file(GENERATE OUTPUT "${params_file}" CONTENT "${params}")

  set(include_file "${base}_include.cmake")
  if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
    add_custom_command(TARGET ${target} POST_BUILD
      BYPRODUCTS "${tests_file}"
      COMMAND "${CMAKE_COMMAND}" -D "RUNNER_DISCOVERY_PARAMS=${params_file}"
              -P "${script}"
      COMMENT "Listing the tests of ${target}"
      VERBATIM)
  endif()
  # In either mode ctest lists the tests again when the executable or this
  # call's arguments are newer than the last listing: after a configure that
  # changed the arguments, or a build that did not go through the target.
  string(CONCAT include_text
    "include(\"${script}\")\n"
    "_runner_discover_tests_refresh(\"${base}_params${ctest_config_part}.cmake\")\n")
  file(WRITE "${include_file}" "${include_text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
