# Judges a link graph that cmake/LinkChecks.cmake wrote at configure time.
#   cmake -DVEERBIRD_LINKS=<file> -DVEERBIRD_FORBID=<regex> -P check_links.cmake
#     fails when an item of the program's link line matches the regex
#   cmake -DVEERBIRD_LINKS=<file> -DVEERBIRD_CYCLES=ON -P check_links.cmake
#     fails when the file holds a cycle
if(NOT EXISTS "${VEERBIRD_LINKS}")
  message(FATAL_ERROR "no link graph at ${VEERBIRD_LINKS}: configure the build again")
endif()
file(STRINGS "${VEERBIRD_LINKS}" lines)

if(VEERBIRD_CYCLES)
  if(lines)
    string(JOIN "\n  " text ${lines})
    message(FATAL_ERROR "libraries that link back to themselves:\n  ${text}")
  endif()
  return()
endif()

if(NOT lines)
  message(FATAL_ERROR "${VEERBIRD_LINKS} is empty")
endif()
# The first line is the program itself; each line is an item, then the links it came through.
set(found)
foreach(line ${lines})
  string(REGEX REPLACE " <- .*" "" item "${line}")
  get_filename_component(name "${item}" NAME)
  string(TOLOWER "${name}" name)
  if(name MATCHES "${VEERBIRD_FORBID}")
    list(APPEND found "${line}")
  endif()
endforeach()
if(found)
  string(JOIN "\n  " text ${found})
  message(FATAL_ERROR "linked, though it must not be (each through the links after it):\n  ${text}")
endif()
list(LENGTH lines count)
message(STATUS "${count} items on the link line, none matching ${VEERBIRD_FORBID}")
