# The browser build (emcmake): the libraries come from tools/deps/build.sh web, the programs are
# the game's page and the simulator for node. Tests, benchmarks and the desktop tools stay on
# the desktop build.

set(VEERBIRD_DEPS_DIR "$ENV{HOME}/.cache/veerbird-deps/web" CACHE PATH
    "Where tools/deps/build.sh web put the browser's libraries")
set(VEERBIRD_DEPS_PREFIX "${VEERBIRD_DEPS_DIR}/prefix")
if(NOT EXISTS "${VEERBIRD_DEPS_PREFIX}/.complete")
  message(FATAL_ERROR "The browser's libraries are not built in ${VEERBIRD_DEPS_PREFIX}: "
                      "run tools/deps/build.sh web first (or set VEERBIRD_DEPS_DIR)")
endif()
# Emscripten's toolchain searches only its own sysroot; ours is a second root.
list(APPEND CMAKE_FIND_ROOT_PATH "${VEERBIRD_DEPS_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${VEERBIRD_DEPS_PREFIX}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

set(VEERBIRD_TESTS OFF CACHE BOOL "" FORCE)
set(VEERBIRD_BENCH OFF CACHE BOOL "" FORCE)
set(VEERBIRD_FUZZ OFF CACHE BOOL "" FORCE)

# stb's header-only decoders, from the host's libstb-dev: only their folder, not the host's
# whole include tree.
find_path(VEERBIRD_HOST_STB_DIR stb/stb_image.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VEERBIRD_WEB_STB "${CMAKE_BINARY_DIR}/stb-include")
file(MAKE_DIRECTORY "${VEERBIRD_WEB_STB}/stb")
foreach(header stb_image.h stb_dxt.h)
  configure_file("${VEERBIRD_HOST_STB_DIR}/stb/${header}" "${VEERBIRD_WEB_STB}/stb/${header}" COPYONLY)
endforeach()
