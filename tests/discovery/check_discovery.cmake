# Checks runner_discover_tests end to end: installs the runner package of a
# build of this project into a prefix, configures and builds the small
# project in suite/ against it, then asks ctest what was registered and runs
# it.
#
#   cmake -D SUITE_SOURCE_DIR=... -D SUITE_BINARY_DIR=... -D PACKAGE_BUILD_DIR=...
#         -D PACKAGE_PREFIX=... -D CTEST_COMMAND=... -D GENERATOR=...
#         -D MAKE_PROGRAM=... -D CXX_COMPILER=... -D CXX_FLAGS=...
#         -D BUILD_TYPE=... [-D TOOLCHAIN_FILE=... -D EXE_LINKER_FLAGS=...]
#         -P check_discovery.cmake

cmake_minimum_required(VERSION 3.25)

set(failures "")
function(expect condition_text)
  if(NOT (${ARGN}))
    set(failures "${failures}\n  ${condition_text}" PARENT_SCOPE)
  endif()
endfunction()

# Runs a command in the suite's build directory; sets <prefix>_result and
# <prefix>_output (standard output and error together).
function(run prefix)
  execute_process(COMMAND ${ARGN}
    WORKING_DIRECTORY "${SUITE_BINARY_DIR}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(${prefix}_result "${result}" PARENT_SCOPE)
  set(${prefix}_output "${output}" PARENT_SCOPE)
endfunction()

# A cross build passes its toolchain on, with the package's prefix as a
# root it may find packages in, and the link flags every program of it takes
# (the Windows build's manifest).
set(cross_options "")
if(TOOLCHAIN_FILE)
  list(APPEND cross_options "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
    "-DGOLDEN_VESK_DEPS_PREFIX=${PACKAGE_PREFIX}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
endif()

# Configures and builds the suite; with a third argument ON, the suite
# names two rows alike, and the build's failure is left to the caller.
function(configure_and_build drop suffix)
  set(duplicate OFF)
  if(ARGC GREATER 2)
    set(duplicate "${ARGV2}")
  endif()
  run(configure "${CMAKE_COMMAND}" -S "${SUITE_SOURCE_DIR}" -B "${SUITE_BINARY_DIR}" ${cross_options}
      -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
      "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
      "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_PREFIX_PATH=${PACKAGE_PREFIX}"
      "-DDISCOVERY_DROP=${drop}" "-DDISCOVERY_SUFFIX=${suffix}"
      "-DDISCOVERY_DUPLICATE=${duplicate}")
  if(NOT configure_result EQUAL 0)
    message(FATAL_ERROR "configuring the discovery suite failed (${configure_result}):\n"
                        "${configure_output}")
  endif()
  run(build "${CMAKE_COMMAND}" --build "${SUITE_BINARY_DIR}")
  if(NOT build_result EQUAL 0 AND NOT duplicate)
    message(FATAL_ERROR "building the discovery suite failed (${build_result}):\n${build_output}")
  endif()
  set(build_result "${build_result}" PARENT_SCOPE)
  set(build_output "${build_output}" PARENT_SCOPE)
endfunction()

# The suite's registered names. Not a CMake list: an unmatched "[" would join
# elements.
string(JSON replacement GET [=[["\ufffd"]]=] 0)
set(names_count 17)
set(name_1 "plain")
set(name_2 "plain_longer")
set(name_3 "with space")
set(name_4 "semi;colon")
set(name_5 "[bracketed] name")
set(name_6 "open[only")
set(name_7 "close]only")
set(name_8 "ends]=")
set(name_9 "-leading dash")
set(name_10 [[quote"back\slash$dollar${brace}]])
set(name_11 "ünicode")
set(name_12 "ignored test")
set(name_13 "fails on purpose")
set(name_14 "plain dropped later")
set(name_15 "NAME")
set(name_16 "COMMAND")
set(name_17 "bad${replacement}")
# The tests whose names contain "plain", registered a second time.
set(plain_names 1 2 14)
# Registered the second time only: ctest cannot set the properties of a test
# named so, and the first time it would be.
set(keyword_name "PROPERTIES")
# What each test should come to when ctest runs it; the rest pass.
set(skipped_name "ignored test")
set(failing_name "fails on purpose")

file(REMOVE_RECURSE "${SUITE_BINARY_DIR}" "${PACKAGE_PREFIX}")
file(MAKE_DIRECTORY "${SUITE_BINARY_DIR}")
run(install "${CMAKE_COMMAND}" --install "${PACKAGE_BUILD_DIR}" --prefix "${PACKAGE_PREFIX}")
if(NOT install_result EQUAL 0)
  message(FATAL_ERROR "installing the runner package failed (${install_result}):\n"
                      "${install_output}")
endif()
configure_and_build(OFF "")
set(first_build_output "${build_output}")

# ctest -N lists every registered name, each as it was written in the suite.
run(listing "${CTEST_COMMAND}" -N)
list(LENGTH plain_names plain_count)
math(EXPR expected_total "${names_count} + ${plain_count} + 1")
expect("ctest -N counts ${expected_total} tests:\n${listing_output}"
  listing_output MATCHES "Total Tests: ${expected_total}\n")
foreach(number RANGE 1 ${names_count})
  string(FIND "${listing_output}" ": ${name_${number}}\n" at)
  expect("ctest -N lists '${name_${number}}'" NOT at EQUAL -1)
endforeach()
foreach(number IN LISTS plain_names)
  string(FIND "${listing_output}" ": pre:${name_${number}}:post\n" at)
  expect("ctest -N lists 'pre:${name_${number}}:post'" NOT at EQUAL -1)
endforeach()
string(FIND "${listing_output}" ": pre:${keyword_name}:post\n" at)
expect("ctest -N lists 'pre:${keyword_name}:post'" NOT at EQUAL -1)
string(FIND "${listing_output}" ": ${keyword_name}\n" at)
expect("ctest -N does not list '${keyword_name}'" at EQUAL -1)

# Each registered command runs the suite with --exact, the extra arguments,
# "--" and the name as one argument, whatever it holds.
run(show "${CTEST_COMMAND}" --show-only=json-v1)
string(JSON test_count LENGTH "${show_output}" tests)
math(EXPR last_test "${test_count} - 1")
foreach(index RANGE ${last_test})
  string(JSON ctest_name GET "${show_output}" tests ${index} name)
  string(JSON words LENGTH "${show_output}" tests ${index} command)
  math(EXPR last_word "${words} - 1")
  math(EXPR before_last_word "${words} - 2")
  string(JSON test_name GET "${show_output}" tests ${index} command ${last_word})
  string(JSON separator GET "${show_output}" tests ${index} command ${before_last_word})
  # The options follow the suite's path; a cross build's emulator comes
  # before it.
  set(suite_word 0)
  string(JSON first_word GET "${show_output}" tests ${index} command 0)
  if(NOT first_word MATCHES "discovery_suite")
    set(suite_word 1)
  endif()
  math(EXPR option_1 "${suite_word} + 1")
  math(EXPR option_2 "${suite_word} + 2")
  math(EXPR option_3 "${suite_word} + 3")
  string(JSON exact GET "${show_output}" tests ${index} command ${option_1})
  expect("'${ctest_name}' runs --exact" exact STREQUAL "--exact")
  expect("'${ctest_name}' ends its options with --" separator STREQUAL "--")
  foreach(property_name IN ITEMS FAIL_REGULAR_EXPRESSION SKIP_REGULAR_EXPRESSION TIMEOUT COST
                                 LABELS ENVIRONMENT)
    unset(property_${property_name})
  endforeach()
  string(JSON property_count LENGTH "${show_output}" tests ${index} properties)
  math(EXPR last_property "${property_count} - 1")
  foreach(property RANGE ${last_property})
    string(JSON property_name GET "${show_output}" tests ${index} properties ${property} name)
    string(JSON value GET "${show_output}" tests ${index} properties ${property} value)
    string(REGEX REPLACE "[ \n]" "" property_${property_name} "${value}")
  endforeach()
  # Whatever its name, a test keeps the properties that tell a vanished or
  # an ignored test.
  expect("'${ctest_name}' has its properties"
    DEFINED property_FAIL_REGULAR_EXPRESSION AND DEFINED property_SKIP_REGULAR_EXPRESSION)
  if(ctest_name MATCHES "^pre:")
    expect("'${ctest_name}' is named with prefix and suffix"
      ctest_name STREQUAL "pre:${test_name}:post")
    string(JSON extra GET "${show_output}" tests ${index} command ${option_2})
    string(JSON extra_value GET "${show_output}" tests ${index} command ${option_3})
    expect("'${ctest_name}' gets the extra arguments"
      extra STREQUAL "--test-threads" AND extra_value STREQUAL "1")
    expect("'${ctest_name}' has TIMEOUT 30, not ${property_TIMEOUT}" property_TIMEOUT EQUAL 30)
    expect("'${ctest_name}' has COST 2, not ${property_COST}" property_COST EQUAL 2)
    # Compared by variable name: the texts hold semicolons.
    set(both_labels [=[["label;withsemicolon","second"]]=])
    set(both_variables [=[["DISCOVERY_A=1","DISCOVERY_B=2"]]=])
    expect("'${ctest_name}' has both labels, not ${property_LABELS}"
      property_LABELS STREQUAL both_labels)
    expect("'${ctest_name}' has both variables, not ${property_ENVIRONMENT}"
      property_ENVIRONMENT STREQUAL both_variables)
  else()
    expect("'${ctest_name}' is named as in the suite" ctest_name STREQUAL test_name)
  endif()
  set(name_of_${index} "${ctest_name}")
  set(suite_name_of_${index} "${test_name}")
endforeach()

# Each test's DEF_SOURCE_LINE is the absolute path and line of its row: an
# absolute path as the suite gives it, a relative one from the project's
# source directory or the call's SOURCE_DIR. ctest 3.25 leaves the property
# out of its JSON, so the registrations are read as ctest reads them: the
# written files, through stand-ins for the two commands they call.
function(add_test)
endfunction()
function(set_tests_properties name)
  math(EXPR last "${ARGC} - 1")
  foreach(index RANGE 2 ${last} 2)
    math(EXPR value_index "${index} + 1")
    if(ARGV${index} STREQUAL "DEF_SOURCE_LINE")
      set_property(GLOBAL PROPERTY "source_line:${name}" "${ARGV${value_index}}")
    endif()
  endforeach()
endfunction()
foreach(call IN ITEMS 1 2)
  include("${SUITE_BINARY_DIR}/discovery_suite_discovery${call}_tests.cmake")
endforeach()
file(READ "${SUITE_SOURCE_DIR}/suite.cpp" suite_source)
# The line of the first text in suite.cpp.
function(line_of out text)
  string(FIND "${suite_source}" "${text}" at)
  string(SUBSTRING "${suite_source}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks count)
  math(EXPR line "${count} + 1")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()
foreach(name IN ITEMS "plain" "with space" "ignored test" "fails on purpose")
  line_of(line "\"${name}\")")
  set(source_line_of_${name} "${SUITE_SOURCE_DIR}/suite.cpp:${line}")
endforeach()
set(source_line_of_pre:plain:post "${source_line_of_plain}")
set(source_line_of_plain_longer "${SUITE_SOURCE_DIR}/sub dir/plain_longer.cpp:7")
set(source_line_of_pre:plain_longer:post "${SUITE_SOURCE_DIR}/relative base/sub dir/plain_longer.cpp:7")
foreach(name IN ITEMS "plain" "with space" "ignored test" "fails on purpose" "pre:plain:post"
                      "plain_longer" "pre:plain_longer:post")
  get_property(source_line GLOBAL PROPERTY "source_line:${name}")
  expect("'${name}' has DEF_SOURCE_LINE ${source_line_of_${name}}, not ${source_line}"
    source_line STREQUAL source_line_of_${name})
endforeach()

# What was left out is named, with the line of its row, in a warning of the
# listing after the build (wrapped by CMake: the spaces are made one).
string(REGEX REPLACE "[ \n]+" " " build_text "${first_build_output}")
set(not_utf8 "its name is not valid UTF-8")
set(left_out_rows "PROPERTIES" [[bad\xff]] [[bad\xfe]])
set(left_out_names "PROPERTIES" "bad${replacement}" "bad${replacement}")
set(left_out_reasons "ctest cannot give a test named PROPERTIES its properties" "${not_utf8}"
  "${not_utf8}")
foreach(row name reason IN ZIP_LISTS left_out_rows left_out_names left_out_reasons)
  line_of(line "\"${row}\")")
  string(FIND "${build_text}"
    "a test named \"${name}\" (${SUITE_SOURCE_DIR}/suite.cpp:${line}) is not registered: ${reason}"
    at)
  expect("the build warns that '${row}' (line ${line}) is left out:\n${first_build_output}"
    NOT at EQUAL -1)
endforeach()

# Run one by one (by number, as a name may hold any regex character): each
# selects exactly one test; the ignored one is skipped and the failing one
# fails.
foreach(index RANGE ${last_test})
  math(EXPR number "${index} + 1")
  set(name "${suite_name_of_${index}}")
  run(single "${CTEST_COMMAND}" -V -I "${number},${number}")
  # -V shows the test's output, each line after the test's number.
  string(FIND "${single_output}" ": running 1 test\n" one_test)
  expect("'${name_of_${index}}' runs exactly one test:\n${single_output}" NOT one_test EQUAL -1)
  if(name STREQUAL skipped_name)
    expect("'${name}' is skipped:\n${single_output}"
      single_result EQUAL 0 AND single_output MATCHES "\\*\\*\\*Skipped")
  elseif(name STREQUAL failing_name)
    expect("'${name}' fails:\n${single_output}"
      NOT single_result EQUAL 0 AND single_output MATCHES "\\*\\*\\*Failed")
  else()
    expect("'${name_of_${index}}' passes:\n${single_output}"
      single_result EQUAL 0 AND single_output MATCHES " Passed ")
  endif()
endforeach()

# All but the failing one, two at a time.
run(parallel "${CTEST_COMMAND}" -j2 -E "on purpose")
expect("ctest -j2 passes:\n${parallel_output}"
  parallel_result EQUAL 0 AND parallel_output MATCHES "100% tests passed")

# New arguments without a new binary: ctest lists the tests again, though
# the build had nothing to link.
configure_and_build(OFF ":again")
run(suffixed "${CTEST_COMMAND}" -N)
expect("a changed suffix shows without a relink:\n${suffixed_output}"
  suffixed_output MATCHES ": plain:again\n" AND NOT suffixed_output MATCHES ": plain\n")
# With the suffix, the keyword is a name like any other.
expect("a suffix lets '${keyword_name}' be registered:\n${suffixed_output}"
  suffixed_output MATCHES ": ${keyword_name}:again\n")
math(EXPR expected_total "${expected_total} + 1")

# Rebuilt without one test, both discovery modes drop it.
file(COPY_FILE "${SUITE_BINARY_DIR}/discovery_suite_discovery1_tests.cmake"
     "${SUITE_BINARY_DIR}/stale_tests.cmake")
configure_and_build(ON ":again")
run(relisting "${CTEST_COMMAND}" -N)
math(EXPR expected_total "${expected_total} - 2")
expect("ctest -N counts ${expected_total} tests after the rebuild:\n${relisting_output}"
  relisting_output MATCHES "Total Tests: ${expected_total}\n")
expect("the dropped test is no longer registered:\n${relisting_output}"
  NOT relisting_output MATCHES "dropped")

# A registration newer than the binary yet naming a test the binary lacks
# (as when an older binary is put back, timestamps kept) is not listed
# again: it must fail rather than pass on a run of nothing.
file(COPY_FILE "${SUITE_BINARY_DIR}/stale_tests.cmake"
     "${SUITE_BINARY_DIR}/discovery_suite_discovery1_tests.cmake")
file(TOUCH "${SUITE_BINARY_DIR}/discovery_suite_discovery1_tests.cmake")
run(stale "${CTEST_COMMAND}" --output-on-failure -R "dropped later")
expect("the stale registration fails:\n${stale_output}"
  NOT stale_result EQUAL 0
  AND stale_output MATCHES "1 tests failed out of 1"
  AND stale_output MATCHES "running 0 tests")

# A table that names two rows alike fails the build, in the runner's words:
# ctest could only register one test that runs both.
configure_and_build(OFF "" ON)
string(FIND "${build_output}" "\n    error: two tests are named with space\n" line_at)
string(REGEX REPLACE "[ \n]+" " " duplicate_text "${build_output}")
set(headline "discovery_suite names two of its tests alike, so its tests cannot be registered:")
string(FIND "${duplicate_text}" "${headline} error:" told_at)
expect("a name given to two rows fails the build, told as the runner tells it:\n${build_output}"
  NOT build_result EQUAL 0 AND NOT line_at EQUAL -1 AND NOT told_at EQUAL -1)

if(failures)
  message(FATAL_ERROR "runner_discover_tests misbehaved:${failures}")
endif()
message(STATUS "runner_discover_tests registered, ran and skipped as expected")
