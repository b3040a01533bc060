# Runs one of the README's example suites with the command the README shows
# and compares its output with the README's, byte for byte but for the run
# time and, in failure reports, the thread's id and the source position's
# file and column.
#
#   cmake -D EXAMPLE=<built example> -D README=<README.md> -D BLOCK=<output block>
#         [-D STATUS=<expected exit status>] [-D EMULATOR=<program>] -P check_example.cmake
#
# A cross build runs the example through its emulator (Wine).

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/readme_block.cmake")

if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
readme_block(shown "${README}" "${BLOCK}")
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
# The example's file is wherever the build wrote it; the README names the
# file a user would have.
set(report_pattern "\\(([0-9]+)\\) panicked at [^\n]*:([0-9]+):[0-9]+:\n")
foreach(text IN ITEMS output expected)
  string(REGEX REPLACE "${time_pattern}" "finished in <time>" ${text} "${${text}}")
  string(REGEX REPLACE "${report_pattern}" "(<id>) panicked at <file>:\\2:<column>:\n" ${text}
    "${${text}}")
endforeach()
if(NOT result EQUAL STATUS OR NOT errors STREQUAL "" OR NOT output STREQUAL expected)
  message(FATAL_ERROR "The README's example suite does not run as the README shows.\n"
    "Status: ${result} (expected ${STATUS})\nExpected output:\n${expected}\nOutput:\n${output}\n"
    "Errors:\n${errors}\n")
endif()
message(STATUS "the README's example suite runs as shown")
