# Every third-party library comes from a Debian package (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
find_package(PNG REQUIRED)
find_package(glfw3 3.3 REQUIRED)
find_package(Poco REQUIRED COMPONENTS Foundation Util XML JSON Net)
find_package(glslang REQUIRED)
find_package(SPIRV-Tools REQUIRED)
find_package(assimp REQUIRED)
find_package(Freetype REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(glm REQUIRED)
find_package(X11 REQUIRED)
if(NOT X11_Xext_FOUND)
  message(FATAL_ERROR "libXext not found (package libxext-dev)")
endif()
# Screen-saver suspension (keep the display awake) and systemd-logind's
# sleep signals on the system bus (power state).
pkg_check_modules(QV_XSS REQUIRED IMPORTED_TARGET xscrnsaver)
pkg_check_modules(QV_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(QV_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Cameras: video4linux nodes and their hot-plug events through udev (the
# V4L2 header itself comes with the kernel headers); the built-in display's
# rotation through RandR.
pkg_check_modules(QV_UDEV REQUIRED IMPORTED_TARGET libudev)
# Camera frames to NV12 (libswscale, and libavcodec for MJPEG) and video
# files (libavformat and libavcodec). The program opens them at run time;
# the tests' and benchmarks' media writers link them.
pkg_check_modules(QV_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
# The clipboard's owner is told apart from this process through the
# connection's resource ids, which Xlib gives through its XCB connection.
if(NOT X11_X11_xcb_FOUND OR NOT X11_xcb_FOUND)
  message(FATAL_ERROR "libX11-xcb not found (package libx11-xcb-dev)")
endif()
if(NOT X11_Xrandr_FOUND)
  message(FATAL_ERROR "libXrandr not found (package libxrandr-dev)")
endif()
# DNS-SD advertising and browsing through the avahi daemon.
pkg_check_modules(QV_AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(QV_DBUS REQUIRED IMPORTED_TARGET dbus-1)

# Libraries linked from their static archives where Debian ships them: every
# shared library costs each start its mapping, relocation and symbol binding
# before main(), which on a virtual machine under load came to several
# milliseconds for these few. The shared library stays the fallback.
function(qv_archive var name)
  find_library(${var} NAMES lib${name}.a ${name} REQUIRED)
endfunction()
qv_archive(QV_AVAHI_CLIENT_ARCHIVE avahi-client)
qv_archive(QV_AVAHI_COMMON_ARCHIVE avahi-common)
add_library(qv_avahi INTERFACE)
target_include_directories(qv_avahi INTERFACE ${QV_AVAHI_INCLUDE_DIRS})
target_link_libraries(qv_avahi INTERFACE ${QV_AVAHI_CLIENT_ARCHIVE} ${QV_AVAHI_COMMON_ARCHIVE}
  PkgConfig::QV_DBUS Threads::Threads)

# SPIRV-Cross: Debian ships its C++ headers and static libraries without a
# CMake package for them.
set(QV_SPIRV_CROSS_LIBS)
foreach(part glsl hlsl msl cpp reflect util core)
  find_library(SPIRV_CROSS_${part}_LIB NAMES spirv-cross-${part} REQUIRED)
  list(APPEND QV_SPIRV_CROSS_LIBS ${SPIRV_CROSS_${part}_LIB})
endforeach()
add_library(qv_spirv_cross INTERFACE)
target_include_directories(qv_spirv_cross INTERFACE /usr/include/spirv_cross)
target_link_libraries(qv_spirv_cross INTERFACE ${QV_SPIRV_CROSS_LIBS})

# stb: headers in /usr/include/stb, the implementations in libstb.
qv_archive(QV_STB_ARCHIVE stb)
add_library(qv_stb INTERFACE)
target_include_directories(qv_stb INTERFACE /usr/include/stb)
target_link_libraries(qv_stb INTERFACE ${QV_STB_ARCHIVE})

find_library(OSCPACK_LIB NAMES oscpack REQUIRED)
add_library(qv_oscpack INTERFACE)
target_include_directories(qv_oscpack INTERFACE /usr/include/oscpack)
target_link_libraries(qv_oscpack INTERFACE ${OSCPACK_LIB})

# OpenGL headers only: entry points are resolved at run time.
find_path(QV_GL_INCLUDE_DIR GL/glcorearb.h REQUIRED)

include(QVJuce)
