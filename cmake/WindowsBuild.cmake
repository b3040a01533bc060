# What every Windows program of the project shares.

# Windows 10's interfaces; windows.h without its rarely used parts and
# without the min and max macros, which break std::min and std::max.
add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)

# Every executable carries the manifest of the UTF-8 code page and of
# long-path awareness, compiled once here and linked into each (a resource in
# a static library would not be pulled in).
set(golden_vesk_manifest_object "${CMAKE_BINARY_DIR}/utf8_manifest.o")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_LIST_DIR}/windows/utf8.rc" "${CMAKE_CURRENT_LIST_DIR}/windows/utf8.manifest")
execute_process(
  COMMAND "${CMAKE_RC_COMPILER}" --input-format=rc --output-format=coff
    --include-dir "${CMAKE_CURRENT_LIST_DIR}/windows"
    "${CMAKE_CURRENT_LIST_DIR}/windows/utf8.rc" "${golden_vesk_manifest_object}.new"
  RESULT_VARIABLE golden_vesk_manifest_result)
if(NOT golden_vesk_manifest_result EQUAL 0)
  message(FATAL_ERROR "cannot compile the manifest with ${CMAKE_RC_COMPILER}")
endif()
# Replaced only when it changed: each program relinks when it does.
file(COPY_FILE "${golden_vesk_manifest_object}.new" "${golden_vesk_manifest_object}"
  ONLY_IF_DIFFERENT)
add_link_options("${golden_vesk_manifest_object}")

# A link option is no input that the build tool sees: each program names the
# manifest as a link dependency too, once all of them are defined.
function(golden_vesk_manifest_link_depends directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${golden_vesk_manifest_object}")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    golden_vesk_manifest_link_depends("${subdirectory}")
  endforeach()
endfunction()
cmake_language(DEFER CALL golden_vesk_manifest_link_depends "${CMAKE_CURRENT_SOURCE_DIR}")

# A cross build runs its programs under Wine, which shows the build
# machine's root as drive Z:. Paths fixed into the programs at build time
# take that drive, so that they are absolute on Windows.
if(CMAKE_CROSSCOMPILING)
  set(GOLDEN_VESK_HOST_DRIVE "Z:")
endif()

# A test of the console's text attributes: the tests of `target` that
# `filter` selects, which gtest_discover_tests must leave out. Wine keeps
# text attributes only in a console that it makes for a pseudo-terminal, so
# a cross build starts the program under script(1), which gives it one as its
# standard output; a native build starts it in the console it has.
function(golden_vesk_add_console_test name target filter)
  if(CMAKE_CROSSCOMPILING)
    find_program(GOLDEN_VESK_SCRIPT script REQUIRED)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    add_test(NAME ${name}
      COMMAND "${GOLDEN_VESK_SCRIPT}" --quiet --return --command
        "${emulator} '$<TARGET_FILE:${target}>' --gtest_color=no '--gtest_filter=${filter}'"
        /dev/null)
  else()
    add_test(NAME ${name} COMMAND ${target} "--gtest_filter=${filter}")
  endif()
endfunction()
