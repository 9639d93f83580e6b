# The Windows package: build target `package-zip` writes veerbird-VERSION-windows-x64.zip in the
# build folder, holding the programs, the media, the fonts the text draws with (the same files
# the Linux build finds through fontconfig) and the licences of everything linked or shipped.
set(VEERBIRD_PACKAGE_NAME veerbird-${PROJECT_VERSION}-windows-x64)
set(VEERBIRD_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package/${VEERBIRD_PACKAGE_NAME})
set(VEERBIRD_PACKAGE_ZIP ${PROJECT_BINARY_DIR}/${VEERBIRD_PACKAGE_NAME}.zip)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(VEERBIRD_PACKAGE_FONTS ${VEERBIRD_FONT_FILES})
set(VEERBIRD_PACKAGE_MEDIA
    ${PROJECT_SOURCE_DIR}/media/Bird.X ${PROJECT_SOURCE_DIR}/media/Ammo.X
    ${PROJECT_SOURCE_DIR}/media/Skies.dds)
foreach(file ${VEERBIRD_PACKAGE_FONTS})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the package ships it (bash tools/install-deps.sh windows)")
  endif()
endforeach()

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
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${VEERBIRD_DEPS_PREFIX}/share/licenses
          ${VEERBIRD_PACKAGE_DIR}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/tools/package/windows-readme.txt
          ${VEERBIRD_PACKAGE_DIR}/README.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VEERBIRD_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${VEERBIRD_PACKAGE_ZIP} --format=zip ${VEERBIRD_PACKAGE_NAME}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/package
  DEPENDS ${VEERBIRD_PACKAGE_PROGRAMS} ${VEERBIRD_PACKAGE_MEDIA}
          ${PROJECT_SOURCE_DIR}/tools/package/windows-readme.txt
  COMMENT "Packing ${VEERBIRD_PACKAGE_NAME}.zip"
  VERBATIM)
add_custom_target(package-zip ALL DEPENDS ${VEERBIRD_PACKAGE_ZIP})
