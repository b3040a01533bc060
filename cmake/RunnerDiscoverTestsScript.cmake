# The working half of runner_discover_tests: lists a suite's tests and writes
# the ctest file that registers them. Run as a script after the suite is
# linked (cmake -D RUNNER_DISCOVERY_PARAMS=<file> -P <this file>), or
# included by ctest, which calls _runner_discover_tests_refresh.

cmake_policy(PUSH)
cmake_policy(VERSION 3.19...3.25)

# Writes value as one CMake argument that reads back exactly: bare when it is
# plainly safe, else a bracket argument whose "=" level is one that cannot
# close early, else (a leading line break, which a bracket argument would
# drop, or a carriage return) a quoted argument with escapes.
function(_runner_cmake_argument out value)
  if(value MATCHES "^[A-Za-z0-9_./:+-]+$")
    set(${out} "${value}" PARENT_SCOPE)
    return()
  endif()
  if(NOT value MATCHES "^\n" AND NOT value MATCHES "\r")
    # The closing bracket must not show up inside the value, nor be completed
    # by the value's last characters, hence the search in value plus "]".
    set(level "=")
    while(TRUE)
      string(FIND "${value}]" "]${level}]" clash)
      if(clash EQUAL -1)
        break()
      endif()
      string(APPEND level "=")
    endwhile()
    set(${out} "[${level}[${value}]${level}]" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Splits text into lines without CMake's list rules getting in the way: ";",
# "[", "]" and "\" inside a line would otherwise split or join lines. The
# stand-ins are control bytes, which the JSON listing always escapes.
function(_runner_split_lines out text)
  string(ASCII 1 semicolon)
  string(ASCII 2 open_bracket)
  string(ASCII 3 close_bracket)
  string(ASCII 4 backslash)
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(_runner_restore_line out line)
  string(ASCII 1 semicolon)
  string(ASCII 2 open_bracket)
  string(ASCII 3 close_bracket)
  string(ASCII 4 backslash)
  string(REPLACE "${semicolon}" ";" line "${line}")
  string(REPLACE "${open_bracket}" "[" line "${line}")
  string(REPLACE "${close_bracket}" "]" line "${line}")
  string(REPLACE "${backslash}" "\\" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Runs the suite's JSON listing and sets <out_output> and <out_errors> to
# what it wrote: with the call's DISCOVERY_ARGS, or, when a name follows,
# of the tests that this name selects under --exact.
function(_runner_run_listing out_output out_errors)
  # Presence alone unlocks the JSON format; the caller's value is put back
  # so that ctest's own environment stays as it was.
  if(DEFINED ENV{TEST_BOOTSTRAP})
    set(saved_bootstrap "$ENV{TEST_BOOTSTRAP}")
  endif()
  set(ENV{TEST_BOOTSTRAP} 1)
  # The name stays one quoted argument: as a list it would split at ";".
  if(ARGC GREATER 2)
    execute_process(
      COMMAND ${RUNNER_DISCOVERY_EXECUTOR} "${RUNNER_DISCOVERY_EXECUTABLE}"
              -Zunstable-options --format json --list --exact -- "${ARGV2}"
      WORKING_DIRECTORY "${RUNNER_DISCOVERY_WORKING_DIRECTORY}"
      TIMEOUT ${RUNNER_DISCOVERY_DISCOVERY_TIMEOUT}
      OUTPUT_VARIABLE output
      ERROR_VARIABLE errors
      RESULT_VARIABLE result)
  else()
    execute_process(
      COMMAND ${RUNNER_DISCOVERY_EXECUTOR} "${RUNNER_DISCOVERY_EXECUTABLE}"
              -Zunstable-options --format json --list ${RUNNER_DISCOVERY_DISCOVERY_ARGS}
      WORKING_DIRECTORY "${RUNNER_DISCOVERY_WORKING_DIRECTORY}"
      TIMEOUT ${RUNNER_DISCOVERY_DISCOVERY_TIMEOUT}
      OUTPUT_VARIABLE output
      ERROR_VARIABLE errors
      RESULT_VARIABLE result)
  endif()
  if(DEFINED saved_bootstrap)
    set(ENV{TEST_BOOTSTRAP} "${saved_bootstrap}")
  else()
    unset(ENV{TEST_BOOTSTRAP})
  endif()
  # The runner refuses a table in which two rows share a name, which ctest
  # could only register as one test running both: its lines are told as
  # they stand, indented so that CMake does not wrap them.
  if(NOT result EQUAL 0 AND errors MATCHES "^(error: two tests are named [^\n]*\n)+$")
    string(REGEX REPLACE "([^\n]+)" "  \\1" indented_errors "${errors}")
    message(FATAL_ERROR
      "${RUNNER_DISCOVERY_TARGET} names two of its tests alike, so its tests cannot be "
      "registered:\n${indented_errors}")
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR
      "Listing the tests of ${RUNNER_DISCOVERY_TARGET} failed.\n"
      "  Executable: ${RUNNER_DISCOVERY_EXECUTABLE}\n"
      "  Result: ${result}\n"
      "  Output:\n${output}\n"
      "  Errors:\n${errors}\n")
  endif()
  set(${out_output} "${output}" PARENT_SCOPE)
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()

# Sets <out> to the "discovered" lines of a listing's output, as a list whose
# elements are escaped by _runner_split_lines.
function(_runner_discovered_lines out output errors)
  _runner_split_lines(lines "${output}")
  set(discovered "")
  set(total "")
  foreach(escaped_line IN LISTS lines)
    _runner_restore_line(line "${escaped_line}")
    # A suite may print before the runner starts; only its JSON lines count.
    if(NOT line MATCHES "^{ \"type\": ")
      continue()
    endif()
    string(JSON event ERROR_VARIABLE json_error GET "${line}" event)
    if(json_error)
      message(FATAL_ERROR "Unreadable listing line of ${RUNNER_DISCOVERY_TARGET}: ${line}")
    endif()
    if(event STREQUAL "discovered")
      list(APPEND discovered "${escaped_line}")
    elseif(event STREQUAL "completed")
      string(JSON total GET "${line}" total)
    endif()
  endforeach()
  # The closing line tells how many were listed; its absence or another count
  # means the output was not the listing it seemed to be.
  list(LENGTH discovered listed)
  if(NOT total STREQUAL listed)
    message(FATAL_ERROR
      "${RUNNER_DISCOVERY_TARGET} did not list its tests as expected "
      "(${listed} listed, closing line: \"${total}\").\n"
      "  Output:\n${output}\n  Errors:\n${errors}\n")
  endif()
  set(${out} "${discovered}" PARENT_SCOPE)
endfunction()

# Warns that the test a listing line names is not registered, and why: the
# reason follows in one or more pieces.
function(_runner_warn_unregistered name location)
  list(JOIN ARGN "" reason)
  set(where "")
  if(NOT location STREQUAL "")
    set(where " (${location})")
  endif()
  message(WARNING "${RUNNER_DISCOVERY_TARGET}: a test named \"${name}\"${where} is not "
                  "registered: ${reason}")
endfunction()

# Runs the suite's JSON listing and sets <out_names> to the listed names as a
# list whose elements are escaped by _runner_split_lines, and
# <out_locations> to the same number of elements: "@" and each test's
# "<absolute source path>:<line>", or "@" alone when the listing gives none
# that ctest could hold. Names that no ctest test could run are left out,
# with a warning.
function(_runner_list_tests out_names out_locations)
  _runner_run_listing(output errors)
  _runner_discovered_lines(discovered "${output}" "${errors}")

  string(ASCII 1 2 3 4 5 6 7 8 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31
               control_bytes)
  # The listing shows bytes that are not UTF-8 as U+FFFD: such a name, given
  # back to the suite, would select nothing (or another test).
  string(JSON replacement GET [=[["\ufffd"]]=] 0)
  set(names "")
  set(locations "")
  set(doubtful "")
  foreach(escaped_line IN LISTS discovered)
    _runner_restore_line(line "${escaped_line}")
    string(JSON name GET "${line}" name)
    _runner_test_location(location "${line}")
    # ctest shows names on one line and cannot run an empty one; the
    # control bytes also serve as stand-ins while the names are a list.
    if(name STREQUAL "" OR name MATCHES "[${control_bytes}]")
      _runner_warn_unregistered("${name}" "${location}"
        "ctest takes no empty names and no control characters but tabs.")
      continue()
    endif()
    string(FIND "${name}" "${replacement}" replaced)
    if(NOT replaced EQUAL -1)
      list(LENGTH names index)
      list(APPEND doubtful ${index})
    endif()
    _runner_split_lines(escaped_name "${name}")
    list(APPEND names "${escaped_name}")
    _runner_split_lines(escaped_location "@${location}")
    list(APPEND locations "${escaped_location}")
  endforeach()

  # A name with U+FFFD is kept for as many of its rows as the suite runs
  # under that name, told apart by their source lines; the suite is asked
  # once per name.
  set(dropped "")
  foreach(index IN LISTS doubtful)
    list(GET names ${index} escaped_name)
    list(GET locations ${index} escaped_location)
    string(MD5 key "${escaped_name}")
    if(NOT DEFINED runnable_${key})
      _runner_restore_line(name "${escaped_name}")
      _runner_run_listing(exact_output exact_errors "${name}")
      _runner_discovered_lines(exact_lines "${exact_output}" "${exact_errors}")
      set(runnable_${key} "")
      foreach(escaped_exact_line IN LISTS exact_lines)
        _runner_restore_line(exact_line "${escaped_exact_line}")
        _runner_test_location(exact_location "${exact_line}")
        _runner_split_lines(escaped_exact_location "@${exact_location}")
        list(APPEND runnable_${key} "${escaped_exact_location}")
      endforeach()
    endif()
    list(FIND runnable_${key} "${escaped_location}" found)
    if(found EQUAL -1)
      _runner_restore_line(name "${escaped_name}")
      _runner_restore_line(location "${escaped_location}")
      string(SUBSTRING "${location}" 1 -1 location)
      _runner_warn_unregistered("${name}" "${location}"
        "its name is not valid UTF-8, and ctest could only give it back with U+FFFD in "
        "place of the other bytes, which selects no such test.")
      list(APPEND dropped ${index})
    else()
      list(REMOVE_AT runnable_${key} ${found})
    endif()
  endforeach()
  if(NOT dropped STREQUAL "")
    list(REMOVE_AT names ${dropped})
    list(REMOVE_AT locations ${dropped})
  endif()
  set(${out_names} "${names}" PARENT_SCOPE)
  set(${out_locations} "${locations}" PARENT_SCOPE)
endfunction()

# The "<absolute source path>:<line>" of one "discovered" line, or nothing
# when it has no usable path: a relative path starts from the suite's
# source directory.
function(_runner_test_location out line)
  set(${out} "" PARENT_SCOPE)
  string(JSON path ERROR_VARIABLE no_path GET "${line}" source_path)
  string(JSON start_line ERROR_VARIABLE no_line GET "${line}" start_line)
  string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30
               31 control_bytes)
  if(no_path OR no_line OR path STREQUAL "" OR path MATCHES "[${control_bytes}]")
    return()
  endif()
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${RUNNER_DISCOVERY_SOURCE_DIR}" NORMALIZE)
  set(${out} "${path}:${start_line}" PARENT_SCOPE)
endfunction()

# Lists the tests named by the parameters file and writes the ctest file.
function(_runner_discover_tests_generate params_file)
  include("${params_file}")
  _runner_list_tests(escaped_names escaped_locations)

  _runner_cmake_argument(command "${RUNNER_DISCOVERY_EXECUTABLE}")
  foreach(word IN LISTS RUNNER_DISCOVERY_EXECUTOR)
    _runner_cmake_argument(word "${word}")
    string(PREPEND command "${word} ")
  endforeach()
  string(APPEND command " --exact")
  foreach(word IN LISTS RUNNER_DISCOVERY_EXTRA_ARGS)
    _runner_cmake_argument(word "${word}")
    string(APPEND command " ${word}")
  endforeach()
  string(APPEND command " --")

  # With one test selected, a run of zero tests means the name has gone, and
  # a run whose only test was ignored means it was skipped. Each detection
  # has a form for the pretty and terse summary, the JSON stream and the
  # JUnit document; "[;]" keeps the semicolon from splitting the list.
  set(gone_forms
    "\nrunning 0 tests\n"
    "\"test_count\": 0[ ,]"
    "failures=\"0\" tests=\"0\" ")
  set(skipped_forms
    "[^0-9]0 passed[;] 0 failed[;] 1 ignored[;]"
    "\"passed\": 0, \"failed\": 0, \"ignored\": 1,"
    "failures=\"0\" tests=\"1\" skipped=\"1\"")
  _runner_cmake_argument(gone "${gone_forms}")
  _runner_cmake_argument(skipped "${skipped_forms}")
  _runner_cmake_argument(directory "${RUNNER_DISCOVERY_WORKING_DIRECTORY}")
  set(properties "WORKING_DIRECTORY ${directory} FAIL_REGULAR_EXPRESSION ${gone}")
  string(APPEND properties " SKIP_REGULAR_EXPRESSION ${skipped}")
  if(NOT RUNNER_DISCOVERY_LABELS STREQUAL "")
    _runner_cmake_argument(labels "${RUNNER_DISCOVERY_LABELS}")
    string(APPEND properties " LABELS ${labels}")
  endif()
  if(NOT RUNNER_DISCOVERY_TIMEOUT STREQUAL "")
    _runner_cmake_argument(timeout "${RUNNER_DISCOVERY_TIMEOUT}")
    string(APPEND properties " TIMEOUT ${timeout}")
  endif()
  set(pending_name "")
  foreach(word IN LISTS RUNNER_DISCOVERY_PROPERTIES)
    if(pending_name STREQUAL "")
      set(pending_name "${word}")
    else()
      _runner_cmake_argument(property_name "${pending_name}")
      _runner_cmake_argument(property_value "${word}")
      string(APPEND properties " ${property_name} ${property_value}")
      set(pending_name "")
    endif()
  endforeach()

  set(tests_text "")
  set(count 0)
  foreach(escaped_name escaped_location IN ZIP_LISTS escaped_names escaped_locations)
    _runner_restore_line(name "${escaped_name}")
    _runner_restore_line(location "${escaped_location}")
    string(SUBSTRING "${location}" 1 -1 location)
    set(ctest_name "${RUNNER_DISCOVERY_TEST_PREFIX}${name}${RUNNER_DISCOVERY_TEST_SUFFIX}")
    # ctest's set_tests_properties takes its first PROPERTIES as the end of
    # the names, however it is quoted, and no other command of a ctest file
    # sets a test's properties: a test of that name would run without any,
    # its working directory and the check for a vanished test included.
    if(ctest_name STREQUAL "PROPERTIES")
      _runner_warn_unregistered("${name}" "${location}"
        "ctest cannot give a test named PROPERTIES its properties (a TEST_PREFIX or "
        "TEST_SUFFIX gives it another name).")
      continue()
    endif()
    _runner_cmake_argument(ctest_name_argument "${ctest_name}")
    _runner_cmake_argument(name_argument "${name}")
    # The test's own properties come first, so that the call's PROPERTIES
    # may still replace them.
    set(own_properties "")
    if(NOT location STREQUAL "")
      _runner_cmake_argument(location "${location}")
      set(own_properties "DEF_SOURCE_LINE ${location} ")
    endif()
    string(APPEND tests_text
      "add_test(${ctest_name_argument} ${command} ${name_argument})\n"
      "set_tests_properties(${ctest_name_argument} PROPERTIES ${own_properties}${properties})\n")
    math(EXPR count "${count} + 1")
  endforeach()
  set(text "# Written by runner_discover_tests from the listing of\n")
  string(APPEND text "# ${RUNNER_DISCOVERY_EXECUTABLE}: ${count} tests.\n${tests_text}")

  # Written aside and then renamed, so that ctest never reads half a file.
  file(WRITE "${RUNNER_DISCOVERY_TESTS_FILE}.new" "${text}")
  file(RENAME "${RUNNER_DISCOVERY_TESTS_FILE}.new" "${RUNNER_DISCOVERY_TESTS_FILE}")
endfunction()

# Called by ctest in PRE_TEST mode: lists the tests again when the
# executable is newer than the last listing, then registers them.
function(_runner_discover_tests_refresh params_file)
  if(NOT EXISTS "${params_file}")
    add_test(runner_discovery_NOT_CONFIGURED runner_discovery_NOT_CONFIGURED)
    return()
  endif()
  include("${params_file}")
  if(NOT EXISTS "${RUNNER_DISCOVERY_EXECUTABLE}")
    add_test(${RUNNER_DISCOVERY_TARGET}_NOT_BUILT ${RUNNER_DISCOVERY_TARGET}_NOT_BUILT)
    return()
  endif()
  if(NOT EXISTS "${RUNNER_DISCOVERY_TESTS_FILE}"
     OR "${RUNNER_DISCOVERY_EXECUTABLE}" IS_NEWER_THAN "${RUNNER_DISCOVERY_TESTS_FILE}"
     OR "${params_file}" IS_NEWER_THAN "${RUNNER_DISCOVERY_TESTS_FILE}")
    _runner_discover_tests_generate("${params_file}")
  endif()
  include("${RUNNER_DISCOVERY_TESTS_FILE}")
endfunction()

cmake_policy(POP)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  _runner_discover_tests_generate("${RUNNER_DISCOVERY_PARAMS}")
endif()
