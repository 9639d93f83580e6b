# Compile options shared by every target of our own.

# The rules depend on every float operation being rounded to float: no fused multiply-add,
# no fast-math, no excess precision (SSE arithmetic; x87 would widen to 80 bits).
set(VEERBIRD_FP_FLAGS -ffp-contract=off -fno-fast-math)
# Emscripten's toolchain calls itself x86, but WebAssembly's floats never widen.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" AND NOT EMSCRIPTEN)
  list(APPEND VEERBIRD_FP_FLAGS -msse2 -mfpmath=sse)
endif()

if(VEERBIRD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# What the sanitizers are told in tests: stop at the first report, print a stack for UBSan,
# and leave the process-lifetime allocations of the system libraries (Mesa, fontconfig, SDL)
# out of the leak report. tools/ci/sanitize.sh exports the same for tests not made here.
set(VEERBIRD_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")

# veerbird_target(<target>): warnings (errors with VEERBIRD_WERROR, as CI builds) and the float
# rules, for our own code only. In a sanitizer build a program also keeps every library it loads
# (see the file added).
function(veerbird_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wfloat-conversion
                                           ${VEERBIRD_FP_FLAGS})
  if(VEERBIRD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # g++ 12 at -O3 reports out-of-bounds copies inside libstdc++'s vector::insert that cannot
  # happen (GCC bug 107852); keep the warning, but do not fail the build on it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-error=array-bounds)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  get_target_property(type ${target} TYPE)
  if(VEERBIRD_SANITIZE AND type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizer/keep_libraries_loaded.cpp)
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  endif()
endfunction()

# The faces the game's text draws with, the files fontconfig picks for it on Debian: the Windows
# package ships them in its fonts folder, and the Windows text tests find them beside themselves.
set(VEERBIRD_FONT_FILES
    /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
    /usr/share/fonts/truetype/nanum/NanumGothic.ttf)

# The game's three media files in media/, by the names the game opens (platform/io/game_media.h):
# put beside the built program, installed and packaged.
set(VEERBIRD_MEDIA_FILES
    ${PROJECT_SOURCE_DIR}/media/Bird.X ${PROJECT_SOURCE_DIR}/media/Ammo.X
    ${PROJECT_SOURCE_DIR}/media/Skies.dds)

# The game's copyright line, from LICENSE: the Windows programs' version information and the
# installer carry it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VEERBIRD_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)

# The exit code of a test program in which something skipped and nothing failed.
set(VEERBIRD_SKIP_CODE 77)
# Other projects' .X and DDS test files, read in place by the loaders' conformance tests, which
# skip when the folder is absent.
set(VEERBIRD_CONFORMANCE_DIR "${PROJECT_SOURCE_DIR}/../shared/conformance"
    CACHE PATH "Folder of the loaders' conformance files")

# veerbird_test(<name> SOURCES ... LIBS ... [GL]): one GoogleTest executable registered with CTest.
# GL tests run on SDL's offscreen driver, so they need no display.
function(veerbird_test name)
  cmake_parse_arguments(ARG "GL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  veerbird_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} veerbird_gtest_main GTest::gtest)
  set(source_dir ${PROJECT_SOURCE_DIR})
  set(conformance_dir ${VEERBIRD_CONFORMANCE_DIR})
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    # Built on Linux, run under Wine, which shows the Linux file system as drive Z:.
    set(source_dir Z:${PROJECT_SOURCE_DIR})
    set(conformance_dir Z:${VEERBIRD_CONFORMANCE_DIR})
  endif()
  target_compile_definitions(${name} PRIVATE
    VEERBIRD_SOURCE_DIR="${source_dir}"
    VEERBIRD_CONFORMANCE_DIR="${conformance_dir}")
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # A test that skips shows as skipped in CTest's summary, not as passed (tests/gtest_main.cpp).
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                       SKIP_RETURN_CODE ${VEERBIRD_SKIP_CODE})
  set(environment)
  if(ARG_GL)
    list(APPEND environment "SDL_VIDEODRIVER=offscreen")
  endif()
  if(VEERBIRD_SANITIZE)
    list(APPEND environment ${VEERBIRD_SANITIZER_ENVIRONMENT})
  endif()
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
