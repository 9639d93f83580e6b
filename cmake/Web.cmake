# The browser build (emcmake): the libraries come from tools/deps/build.sh web, the programs are
# the game's page and the simulator for node. Tests, benchmarks and the desktop tools stay on
# the desktop build.

# Where tools/deps/build.sh web puts them: $VEERBIRD_DEPS_CACHE/web, else ~/.cache's.
if(DEFINED ENV{VEERBIRD_DEPS_CACHE})
  set(default_deps "$ENV{VEERBIRD_DEPS_CACHE}/web")
else()
  set(default_deps "$ENV{HOME}/.cache/veerbird-deps/web")
endif()
set(VEERBIRD_DEPS_DIR "${default_deps}" CACHE PATH
    "Where tools/deps/build.sh web put the browser's libraries")
set(VEERBIRD_DEPS_PREFIX "${VEERBIRD_DEPS_DIR}/prefix")
if(NOT EXISTS "${VEERBIRD_DEPS_PREFIX}/.veerbird-deps-stamp")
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

# stb's header-only decoders: tools/deps/build.sh copies them from the host's libstb-dev, so
# that the target's include path does not reach the rest of the host's /usr/include.
set(VEERBIRD_WEB_STB "${VEERBIRD_DEPS_PREFIX}/include")
