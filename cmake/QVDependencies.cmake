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
# milliseconds for these few. The shared library stays the fallback. Each
# archive is a target qv_archive_<name> that names the libraries it uses, so
# the linker meets them after it, as archives need.
function(qv_archive name)
  find_library(QV_${name}_ARCHIVE NAMES lib${name}.a ${name} REQUIRED)
  add_library(qv_archive_${name} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(qv_archive_${name} PROPERTIES
    IMPORTED_LOCATION ${QV_${name}_ARCHIVE} INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
qv_archive(avahi-common)
qv_archive(avahi-client qv_archive_avahi-common PkgConfig::QV_DBUS Threads::Threads)
add_library(qv_avahi INTERFACE)
target_include_directories(qv_avahi INTERFACE ${QV_AVAHI_INCLUDE_DIRS})
target_link_libraries(qv_avahi INTERFACE qv_archive_avahi-client)
# Fonts: fontconfig and FreeType with what FreeType reads (PNG glyphs,
# Brotli-compressed WOFF2); zlib and expat stay shared, as other shared
# libraries load them anyway.
qv_archive(png16 ZLIB::ZLIB m)
qv_archive(brotlicommon)
qv_archive(brotlidec qv_archive_brotlicommon)
qv_archive(freetype qv_archive_png16 qv_archive_brotlidec ZLIB::ZLIB m)
qv_archive(fontconfig qv_archive_freetype EXPAT::EXPAT)
add_library(qv_png INTERFACE)
target_include_directories(qv_png INTERFACE ${PNG_INCLUDE_DIRS})
target_link_libraries(qv_png INTERFACE qv_archive_png16)
add_library(qv_freetype INTERFACE)
target_include_directories(qv_freetype INTERFACE ${FREETYPE_INCLUDE_DIRS})
target_link_libraries(qv_freetype INTERFACE qv_archive_freetype)
add_library(qv_fontconfig INTERFACE)
target_include_directories(qv_fontconfig INTERFACE ${QV_FONTCONFIG_INCLUDE_DIRS})
target_link_libraries(qv_fontconfig INTERFACE qv_archive_fontconfig)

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
qv_archive(stb m)
add_library(qv_stb INTERFACE)
target_include_directories(qv_stb INTERFACE /usr/include/stb)
target_link_libraries(qv_stb INTERFACE qv_archive_stb)

find_library(OSCPACK_LIB NAMES oscpack REQUIRED)
add_library(qv_oscpack INTERFACE)
target_include_directories(qv_oscpack INTERFACE /usr/include/oscpack)
target_link_libraries(qv_oscpack INTERFACE ${OSCPACK_LIB})

# OpenGL headers only: entry points are resolved at run time.
find_path(QV_GL_INCLUDE_DIR GL/glcorearb.h REQUIRED)

include(QVJuce)
