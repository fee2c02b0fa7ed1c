# Cross-build for 32-bit Windows with Debian's mingw-w64: the posix-thread
# compilers, whose C++ library has <thread> and <mutex> for the host. The
# module links no runtime of either, so it is the same code with both.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
# The same target's windres, or it emits a 64-bit object the link rejects.
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# FreeType and libpng for the host, built from Debian's source packages by
# tools/setup.sh into this prefix (its VINDREL_MINGW_PREFIX, the same default).
if(DEFINED ENV{VINDREL_MINGW_PREFIX})
  set(VINDREL_MINGW_PREFIX "$ENV{VINDREL_MINGW_PREFIX}" CACHE PATH "FreeType and libpng built for mingw")
else()
  set(VINDREL_MINGW_PREFIX /opt/vindrel/mingw-i686 CACHE PATH "FreeType and libpng built for mingw")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 ${VINDREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
