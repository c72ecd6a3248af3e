# JUCE 7 as Debian ships it: module sources without bundled codecs. We compile
# only the modules the system uses into one static library, so their sources
# build once instead of in every target that uses them.
set(QV_JUCE_MODULES_DIR /usr/share/juce/modules)
if(NOT EXISTS ${QV_JUCE_MODULES_DIR}/juce_core/juce_core.h)
  message(FATAL_ERROR "JUCE module sources not found in ${QV_JUCE_MODULES_DIR} (package juce-modules-source)")
endif()

set(QV_JUCE_MODULES juce_core juce_events juce_audio_basics juce_audio_devices juce_audio_formats juce_dsp)

pkg_check_modules(QV_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg alsa)
# The codecs from their archives (see qv_archive); ALSA stays shared.
pkg_check_modules(QV_ALSA REQUIRED IMPORTED_TARGET alsa)
qv_archive(ogg)
qv_archive(vorbis qv_archive_ogg m)
qv_archive(vorbisenc qv_archive_vorbis)
qv_archive(vorbisfile qv_archive_vorbis)
qv_archive(FLAC qv_archive_ogg m)
set(QV_CODEC_ARCHIVES qv_archive_FLAC qv_archive_vorbisenc qv_archive_vorbisfile)
pkg_check_modules(QV_CURL REQUIRED IMPORTED_TARGET libcurl)

set(qv_juce_sources)
foreach(m ${QV_JUCE_MODULES})
  list(APPEND qv_juce_sources ${QV_JUCE_MODULES_DIR}/${m}/${m}.cpp)
endforeach()
add_library(qv_juce STATIC ${qv_juce_sources})
target_include_directories(qv_juce SYSTEM PUBLIC ${QV_JUCE_MODULES_DIR} ${QV_CODECS_INCLUDE_DIRS})
set(qv_juce_defs
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  # The web input stream goes through libcurl, which checks certificates.
  # libcurl is opened by the first request, not at start: with its TLS,
  # Kerberos and LDAP libraries it was a quarter of what the dynamic loader
  # resolved before main().
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
  JUCE_WEB_BROWSER=0
  JUCE_ALSA=1
  JUCE_JACK=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_INCLUDE_FLAC_CODE=0
  JUCE_INCLUDE_OGGVORBIS_CODE=0
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  # JUCE on Linux keys its debug mode on _DEBUG alone, which Poco also sets in
  # Debug builds: every unit must agree or JUCE refuses to link.
  $<$<CONFIG:Debug>:_DEBUG>)
foreach(m ${QV_JUCE_MODULES})
  list(APPEND qv_juce_defs JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()
target_compile_definitions(qv_juce PUBLIC ${qv_juce_defs})
# The ALSA sequencer client carries the product's name, so other programs
# list the program's virtual MIDI ports under it (JUCE's fallback without an
# application object is "JUCE"). Only the MIDI code reads it.
set_source_files_properties(${QV_JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
  PROPERTIES COMPILE_DEFINITIONS "JUCE_ALSA_MIDI_NAME=\"${CMAKE_PROJECT_NAME}\"")
# Third-party code: no warnings of ours, and optimised even in Debug builds so
# audio analysis stays usable.
target_compile_options(qv_juce PRIVATE -w -O2)
target_include_directories(qv_juce SYSTEM PRIVATE ${QV_CURL_INCLUDE_DIRS})
target_link_libraries(qv_juce PUBLIC ${QV_CODEC_ARCHIVES} PkgConfig::QV_ALSA ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} rt)
