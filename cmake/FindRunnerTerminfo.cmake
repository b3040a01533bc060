# Finds the terminal capability database library (ncurses' libtinfo, or
# libncurses where it is not split out) that the runner reads console
# colours from, as the imported target golden_vesk::terminfo.
#
# The runner is a static library, so a project linking it needs this too:
# the installed golden_vesk config finds it again.
#
#   RunnerTerminfo_FOUND
#   RunnerTerminfo_LIBRARY, RunnerTerminfo_INCLUDE_DIR (cache)
#   golden_vesk::terminfo

find_library(RunnerTerminfo_LIBRARY NAMES tinfo ncurses)
find_path(RunnerTerminfo_INCLUDE_DIR term.h)
mark_as_advanced(RunnerTerminfo_LIBRARY RunnerTerminfo_INCLUDE_DIR)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(RunnerTerminfo
  REQUIRED_VARS RunnerTerminfo_LIBRARY RunnerTerminfo_INCLUDE_DIR)

if(RunnerTerminfo_FOUND AND NOT TARGET golden_vesk::terminfo)
  add_library(golden_vesk::terminfo UNKNOWN IMPORTED)
  set_target_properties(golden_vesk::terminfo PROPERTIES
    IMPORTED_LOCATION "${RunnerTerminfo_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${RunnerTerminfo_INCLUDE_DIR}")
endif()
