# The Windows package: build target `package-zip` writes veerbird-VERSION-windows-x64.zip in the
# build folder, holding the programs, the media, the fonts the text draws with (the same files
# the Linux build finds through fontconfig), README.txt and the licences of the game and of
# everything linked or shipped; `package-setup` writes veerbird-VERSION-setup.exe, the installer
# of the same files (tools/package/veerbird.nsi, Debian's nsis).
set(VEERBIRD_PACKAGE_NAME veerbird-${PROJECT_VERSION}-windows-x64)
set(VEERBIRD_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package/${VEERBIRD_PACKAGE_NAME})
set(VEERBIRD_PACKAGE_ZIP ${PROJECT_BINARY_DIR}/${VEERBIRD_PACKAGE_NAME}.zip)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(VEERBIRD_PACKAGE_FONTS ${VEERBIRD_FONT_FILES})
set(VEERBIRD_PACKAGE_MEDIA ${VEERBIRD_MEDIA_FILES})
foreach(file ${VEERBIRD_PACKAGE_FONTS})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the package ships it (bash tools/install-deps.sh windows)")
  endif()
endforeach()

# README.txt for Windows players: Notepad's line ends, the version filled in.
set(VEERBIRD_PACKAGE_README ${PROJECT_BINARY_DIR}/package/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/tools/package/windows-readme.txt ${VEERBIRD_PACKAGE_README}
               @ONLY NEWLINE_STYLE CRLF)

set(VEERBIRD_PACKAGE_PROGRAMS veerbird veerbird-sim)
foreach(tool veerbird-meshinfo veerbird-texinfo)
  if(TARGET ${tool})
    list(APPEND VEERBIRD_PACKAGE_PROGRAMS ${tool})
  endif()
endforeach()

set(copy_programs)
foreach(program ${VEERBIRD_PACKAGE_PROGRAMS})
  list(APPEND copy_programs COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}>
       ${VEERBIRD_PACKAGE_DIR}/)
endforeach()

add_custom_command(
  OUTPUT ${VEERBIRD_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VEERBIRD_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEERBIRD_PACKAGE_DIR}/fonts
          ${VEERBIRD_PACKAGE_DIR}/licenses
  ${copy_programs}
  COMMAND ${CMAKE_COMMAND} -E copy ${VEERBIRD_PACKAGE_MEDIA} ${VEERBIRD_PACKAGE_DIR}/
  COMMAND ${CMAKE_COMMAND} -E copy ${VEERBIRD_PACKAGE_FONTS} ${VEERBIRD_PACKAGE_DIR}/fonts/
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-liberation2/copyright
          ${VEERBIRD_PACKAGE_DIR}/licenses/fonts-liberation2.copyright
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-nanum/copyright
          ${VEERBIRD_PACKAGE_DIR}/licenses/fonts-nanum.copyright
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/libz-mingw-w64-dev/copyright
          ${VEERBIRD_PACKAGE_DIR}/licenses/zlib.copyright
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/mingw-w64-x86-64-dev/copyright
          ${VEERBIRD_PACKAGE_DIR}/licenses/mingw-w64-winpthreads.copyright
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/gcc-mingw-w64-base/copyright
          ${VEERBIRD_PACKAGE_DIR}/licenses/gcc-runtime.copyright
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VEERBIRD_DEPS_PREFIX}/share/licenses
          ${VEERBIRD_PACKAGE_DIR}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE
          ${VEERBIRD_PACKAGE_DIR}/licenses/veerbird-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/THIRD_PARTY.md
          ${VEERBIRD_PACKAGE_DIR}/licenses/THIRD_PARTY.md
  COMMAND ${CMAKE_COMMAND} -E copy ${VEERBIRD_PACKAGE_README} ${VEERBIRD_PACKAGE_DIR}/README.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VEERBIRD_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${VEERBIRD_PACKAGE_ZIP} --format=zip ${VEERBIRD_PACKAGE_NAME}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/package
  DEPENDS ${VEERBIRD_PACKAGE_PROGRAMS} ${VEERBIRD_PACKAGE_MEDIA} ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/THIRD_PARTY.md ${VEERBIRD_PACKAGE_README}
  COMMENT "Packing ${VEERBIRD_PACKAGE_NAME}.zip"
  VERBATIM)
add_custom_target(package-zip ALL DEPENDS ${VEERBIRD_PACKAGE_ZIP})

# The installer, from the folder the zip was packed from.
find_program(VEERBIRD_MAKENSIS makensis)
if(NOT VEERBIRD_MAKENSIS)
  message(FATAL_ERROR "makensis is missing: the Windows package builds its installer with "
                      "Debian's nsis (bash tools/install-deps.sh windows)")
endif()
set(VEERBIRD_SETUP ${PROJECT_BINARY_DIR}/veerbird-${PROJECT_VERSION}-setup.exe)
set(VEERBIRD_SETUP_LISTS ${PROJECT_BINARY_DIR}/package/setup)
add_custom_command(
  OUTPUT ${VEERBIRD_SETUP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEERBIRD_SETUP_LISTS}
  COMMAND ${CMAKE_COMMAND} -DPACKAGE_DIR=${VEERBIRD_PACKAGE_DIR}
          -DINSTALL_LIST=${VEERBIRD_SETUP_LISTS}/install.nsh
          -DUNINSTALL_LIST=${VEERBIRD_SETUP_LISTS}/uninstall.nsh
          -P ${PROJECT_SOURCE_DIR}/cmake/NsisFileLists.cmake
  COMMAND ${VEERBIRD_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} "-DCOPYRIGHT=${VEERBIRD_COPYRIGHT}"
          -DICON=${PROJECT_BINARY_DIR}/app/veerbird.ico -DINSTALL_LIST=${VEERBIRD_SETUP_LISTS}/install.nsh
          -DUNINSTALL_LIST=${VEERBIRD_SETUP_LISTS}/uninstall.nsh -DOUTFILE=${VEERBIRD_SETUP}
          ${PROJECT_SOURCE_DIR}/tools/package/veerbird.nsi
  DEPENDS ${VEERBIRD_PACKAGE_ZIP} ${PROJECT_SOURCE_DIR}/tools/package/veerbird.nsi
          ${PROJECT_SOURCE_DIR}/cmake/NsisFileLists.cmake
  COMMENT "Building veerbird-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(package-setup ALL DEPENDS ${VEERBIRD_SETUP})
# The zip's rule must run in one target only, or a parallel build packs it twice at once.
add_dependencies(package-setup package-zip)
