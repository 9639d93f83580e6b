# Writes the installer's two file lists from the package folder, so that the installer holds
# exactly the zip's files and the uninstaller takes away exactly those, never a file of the
# player's (a folder left with one in it stays).
#   cmake -DPACKAGE_DIR=... -DINSTALL_LIST=install.nsh -DUNINSTALL_LIST=uninstall.nsh -P NsisFileLists.cmake
foreach(var PACKAGE_DIR INSTALL_LIST UNINSTALL_LIST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "NsisFileLists.cmake needs -D${var}=...")
  endif()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${PACKAGE_DIR} ${PACKAGE_DIR}/*)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "${PACKAGE_DIR} holds no files to install")
endif()

set(install "")
set(uninstall "")
set(folders "")
set(current_folder "-")
foreach(file ${files})
  # NSIS reads $ and " in a quoted string as its own.
  if(file MATCHES "[$\"]")
    message(FATAL_ERROR "${file}: the installer cannot name a file with $ or \" in it")
  endif()
  get_filename_component(folder ${file} DIRECTORY)
  string(REPLACE "/" "\\" windows_file "${file}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  if(NOT "${folder}" STREQUAL "${current_folder}")
    set(current_folder "${folder}")
    if(folder STREQUAL "")
      string(APPEND install "SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND install "SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
      # The folder and every folder above it, so each empties and goes.
      set(above ${folder})
      while(above)
        string(REPLACE "/" "\\" windows_above "${above}")
        list(APPEND folders ${windows_above})
        get_filename_component(above ${above} DIRECTORY)
      endwhile()
    endif()
  endif()
  string(APPEND install "File \"${PACKAGE_DIR}/${file}\"\n")
  string(APPEND uninstall "Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()

# Deepest first; RMDir without /r removes a folder only when it is empty.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(folder ${folders})
  string(APPEND uninstall "RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()

file(WRITE ${INSTALL_LIST} "${install}")
file(WRITE ${UNINSTALL_LIST} "${uninstall}")
