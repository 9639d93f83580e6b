# Cross build for 64-bit Windows with Debian's mingw-w64. The posix thread model, as GCC 12's
# win32 one has no std::mutex (GoogleTest needs it); winpthreads links statically like
# everything else, so the package is the .exe files and their data.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEERBIRD_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEERBIRD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEERBIRD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEERBIRD_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VEERBIRD_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VEERBIRD_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries built for the target by tools/deps/build.sh live in VEERBIRD_DEPS_PREFIX; the
# toolchain's own (zlib from libz-mingw-w64-dev) in its sysroot.
if(NOT VEERBIRD_DEPS_PREFIX AND DEFINED ENV{VEERBIRD_DEPS_PREFIX})
  set(VEERBIRD_DEPS_PREFIX $ENV{VEERBIRD_DEPS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${VEERBIRD_MINGW_TRIPLET} ${VEERBIRD_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The static zlib, not its import library: nothing needs a DLL beside the program.
set(ZLIB_LIBRARY /usr/${VEERBIRD_MINGW_TRIPLET}/lib/libz.a CACHE FILEPATH "")

# The C99 printf family (%zu, %lld, the same float formatting as elsewhere) rather than the old
# system runtime's.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# pkg-config sees only the target's libraries, never the build machine's.
if(VEERBIRD_DEPS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${VEERBIRD_DEPS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  # The prefix's headers are the target's /usr/include: the header-only stb lives there too.
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${VEERBIRD_DEPS_PREFIX}/include)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${VEERBIRD_DEPS_PREFIX}/include)
endif()
