# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads, so std::thread works).
# Every executable is linked statically and runs without a DLL beside it; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TINTORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TINTORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TINTORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TINTORA_MINGW_TRIPLE}-windres)

# Libraries and headers (zlib from libz-mingw-w64-dev) only from the target's root, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TINTORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# Each Windows program the build or the tests start goes through Wine, in the build's own prefix.
# The top-level CMakeLists.txt adds the prefix folder to the emulator command.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# The libraries Debian has no MinGW-w64 package of (HarfBuzz, libdeflate), built by
# scripts/mingw-libraries.sh: pkg-config reads their .pc files alone, never the host's, and gives what
# a static link needs.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/mingw-libraries.conf TINTORA_MINGW_CONF REGEX "^MINGW_LIBRAR")
foreach(TINTORA_MINGW_LINE IN LISTS TINTORA_MINGW_CONF)
  if(TINTORA_MINGW_LINE MATCHES "^MINGW_LIBRARIES=(.*)$")
    set(TINTORA_MINGW_LIBRARIES ${CMAKE_MATCH_1})
  elseif(TINTORA_MINGW_LINE MATCHES "^MINGW_LIBRARY_NAMES=\"(.*)\"$")
    separate_arguments(TINTORA_MINGW_LIBRARY_NAMES UNIX_COMMAND ${CMAKE_MATCH_1})
  endif()
endforeach()
set(TINTORA_MINGW_PKG_CONFIG_DIRS "")
foreach(TINTORA_MINGW_LIBRARY IN LISTS TINTORA_MINGW_LIBRARY_NAMES)
  set(TINTORA_MINGW_PREFIX ${TINTORA_MINGW_LIBRARIES}/${TINTORA_MINGW_LIBRARY})
  if(NOT EXISTS ${TINTORA_MINGW_PREFIX}/lib/pkgconfig)
    message(WARNING "No ${TINTORA_MINGW_LIBRARY} for MinGW-w64 in ${TINTORA_MINGW_PREFIX}: run scripts/setup.sh")
  endif()
  # The .pc files name the folder of the version the link points to.
  file(REAL_PATH ${TINTORA_MINGW_PREFIX} TINTORA_MINGW_PREFIX)
  list(APPEND TINTORA_MINGW_PKG_CONFIG_DIRS ${TINTORA_MINGW_PREFIX}/lib/pkgconfig)
  # Its libraries are found where pkg-config says, not under the MinGW root.
  list(APPEND CMAKE_FIND_ROOT_PATH ${TINTORA_MINGW_PREFIX})
endforeach()
string(JOIN ":" TINTORA_MINGW_PKG_CONFIG_DIRS ${TINTORA_MINGW_PKG_CONFIG_DIRS})
set(ENV{PKG_CONFIG_LIBDIR} ${TINTORA_MINGW_PKG_CONFIG_DIRS})
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(PKG_CONFIG_ARGN --static)
