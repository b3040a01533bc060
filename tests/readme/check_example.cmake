# Runs the README's example suite with the command the README shows and
# compares its output with the README's, byte for byte but for the run time.
#
#   cmake -D EXAMPLE=<built example> -D README=<README.md> [-D EMULATOR=<program>]
#         -P check_example.cmake
#
# A cross build runs the example through its emulator (Wine).

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/readme_block.cmake")

readme_block(shown "${README}" "example suite output")
# The first line is the command: "$ <program> <arguments>".
string(FIND "${shown}" "\n" first_end)
string(SUBSTRING "${shown}" 0 ${first_end} command_line)
math(EXPR first_end "${first_end} + 1")
string(SUBSTRING "${shown}" ${first_end} -1 expected)
if(NOT command_line MATCHES "^\\$ [^ ]+( (.*))?$")
  message(FATAL_ERROR "the README's example output does not start with \"$ <command>\"")
endif()
separate_arguments(arguments UNIX_COMMAND "${CMAKE_MATCH_2}")

execute_process(COMMAND ${EMULATOR} "${EXAMPLE}" ${arguments}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)

set(time_pattern "finished in [0-9]+\\.[0-9][0-9]s")
string(REGEX REPLACE "${time_pattern}" "finished in <time>" output "${output}")
string(REGEX REPLACE "${time_pattern}" "finished in <time>" expected "${expected}")
if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL expected)
  message(FATAL_ERROR "The README's example suite does not run as the README shows.\n"
    "Status: ${result}\nExpected output:\n${expected}\nOutput:\n${output}\n"
    "Errors:\n${errors}\n")
endif()
message(STATUS "the README's example suite runs as shown")
