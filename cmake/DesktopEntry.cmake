# Run at install time (cmake/Install.cmake sets the VEERBIRD_ variables): writes the desktop entry
# with the installed program's absolute path, known only now (cmake --install --prefix, or CPack's
# /usr), so that the menu starts the game whether or not its folder is on PATH, and installs it.
if(IS_ABSOLUTE "${VEERBIRD_BINDIR}")
  set(program "${VEERBIRD_BINDIR}/veerbird")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${VEERBIRD_BINDIR}/veerbird")
endif()

# Exec takes a command line: a path with a blank or a reserved character goes in double quotes,
# inside which ", `, $ and \ are escaped.
set(exec "${program}")
if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
# Both values are strings of the entry as well, whose backslashes are escaped once more; in Exec
# a % starts a field code.
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" VEERBIRD_EXEC "${exec}")
string(REPLACE "\\" "\\\\" VEERBIRD_TRY_EXEC "${program}")

configure_file("${VEERBIRD_DESKTOP_TEMPLATE}" "${VEERBIRD_DESKTOP_FILE}" @ONLY)
file(INSTALL "${VEERBIRD_DESKTOP_FILE}"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${VEERBIRD_APPLICATIONS_DIR}")
