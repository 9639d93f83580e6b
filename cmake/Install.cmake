# Installation: the game (which finds its media in VEERBIRD_DATA_DIR from wherever it is started),
# the tools, the media, a desktop entry and the icons; CPack turns the same layout into a .deb.
if(WIN32)
  include(PackageWindows)
  return()
endif()

install(TARGETS veerbird veerbird-sim veerbird-meshinfo veerbird-texinfo
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The entry names the game by its absolute path, which the prefix given at install time fixes.
install(CODE "
  set(VEERBIRD_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/app/veerbird.desktop.in\")
  set(VEERBIRD_DESKTOP_FILE \"${PROJECT_BINARY_DIR}/veerbird.desktop\")
  set(VEERBIRD_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VEERBIRD_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake\")
")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

install(FILES ${VEERBIRD_MEDIA_FILES} DESTINATION ${VEERBIRD_DATA_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/tools/sim/demo.txt DESTINATION ${VEERBIRD_DATA_DIR})
# The game's licence and the list of what it links; each library's own text comes with its
# package, which the .deb depends on.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD_PARTY.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/veerbird)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veerbird)
set(CPACK_PACKAGE_VENDOR "Veerbird developers")
set(CPACK_PACKAGE_CONTACT "Veerbird developers <veerbird@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Steer a bird through waves of ammo; the score is the time survived")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_STRIP_FILES ON)
# What the programs load at run time without linking it: the GL loaders and drivers, and the
# faces the texts are drawn in.
set(VEERBIRD_RUNTIME_DEPENDS "libgl1, libegl1, libgl1-mesa-dri, fonts-nanum, fonts-liberation2")
find_program(VEERBIRD_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VEERBIRD_DPKG_SHLIBDEPS)
  # The linked libraries, with their versions, from the binaries themselves.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VEERBIRD_RUNTIME_DEPENDS}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, libepoxy0, libpng16-16, libjpeg62-turbo, zlib1g, libfontconfig1, libfreetype6, libharfbuzz0b, ${VEERBIRD_RUNTIME_DEPENDS}")
endif()
include(CPack)
