#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace v::native {

// The FFmpeg entry points the video decoder and the camera converter call,
// each with the library that exports it.
#define V_FFMPEG_FUNCTIONS(X)                                                                      \
  X(avutil, av_malloc)                                                                             \
  X(avutil, av_free)                                                                               \
  X(avutil, av_freep)                                                                              \
  X(avutil, av_strerror)                                                                           \
  X(avutil, av_rescale_q)                                                                          \
  X(avutil, av_dict_set)                                                                           \
  X(avutil, av_dict_free)                                                                          \
  X(avutil, av_frame_alloc)                                                                        \
  X(avutil, av_frame_free)                                                                         \
  X(avutil, av_frame_unref)                                                                        \
  X(avutil, av_image_get_linesize)                                                                 \
  X(avutil, av_pix_fmt_desc_get)                                                                   \
  X(avcodec, av_packet_alloc)                                                                      \
  X(avcodec, av_packet_free)                                                                       \
  X(avcodec, av_packet_unref)                                                                      \
  X(avcodec, avcodec_find_decoder)                                                                 \
  X(avcodec, avcodec_alloc_context3)                                                               \
  X(avcodec, avcodec_free_context)                                                                 \
  X(avcodec, avcodec_parameters_to_context)                                                        \
  X(avcodec, avcodec_open2)                                                                        \
  X(avcodec, avcodec_send_packet)                                                                  \
  X(avcodec, avcodec_receive_frame)                                                                \
  X(avcodec, avcodec_flush_buffers)                                                                \
  X(avformat, avio_alloc_context)                                                                  \
  X(avformat, avio_context_free)                                                                   \
  X(avformat, avformat_alloc_context)                                                              \
  X(avformat, avformat_open_input)                                                                 \
  X(avformat, avformat_find_stream_info)                                                           \
  X(avformat, avformat_close_input)                                                                \
  X(avformat, av_read_frame)                                                                       \
  X(avformat, av_seek_frame)                                                                       \
  X(swscale, sws_getContext)                                                                       \
  X(swscale, sws_freeContext)                                                                      \
  X(swscale, sws_scale)                                                                            \
  X(swscale, sws_getColorspaceDetails)                                                             \
  X(swscale, sws_setColorspaceDetails)

// FFmpeg's libraries, opened the first time a video file or a camera frame
// needs them instead of when the program starts: with their dependencies
// they are over a hundred libraries, and resolving them took the dynamic
// loader tens of milliseconds before main() on every start. The libraries
// are the ones whose headers the program was built with (same major
// versions), so the structures it reads keep their layout.
//
// Get() opens them once per process, from any thread. When one cannot be
// opened or lacks a function, the failure is logged once and Get() gives
// nothing from then on; callers refuse the file or the frame and say why
// with GetError().
struct FFmpegFunctions {
#define V_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
  V_FFMPEG_FUNCTIONS(V_FFMPEG_MEMBER)
#undef V_FFMPEG_MEMBER

  // The file names of the libraries the program was built against, in the
  // order Load() takes them: avutil, avcodec, avformat, swscale.
  static const char *const kLibraries[4];

  // The loaded table, or nullptr when the libraries cannot be used.
  static const FFmpegFunctions *Get();
  // Why Get() gives nothing; empty while it gives the table.
  static std::string GetError();

  // Opens the libraries of these file names (in the order of kLibraries)
  // into a table of their functions: false with the reason, and an empty
  // table, when one does not open or lacks a function. Get() calls it with
  // kLibraries.
  static bool Load(const char *const names[4], FFmpegFunctions &table, std::string &error);
};

} // namespace v::native
