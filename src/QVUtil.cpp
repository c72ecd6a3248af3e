#include "QVUtil.h"

const std::map<QVFileType, QVUtil::FileTypeEntries> &QVUtil::GetFileTypes() {
  static const std::map<QVFileType, FileTypeEntries> table = {
      {FILE_SHADER,
       {{"txt", ""},
        {"glsl", ""},
        {"fs", ""},
        {"fsh", ""},
        {"fragment", ""},
        {"frag", ""},
        {"vs", ""},
        {"vsh", ""},
        {"vertex", ""},
        {"vert", ""}}},
      {FILE_PROJECT, {{"qvproj", "Quorvane Project"}, {"xml", "Quorvane XML Project"}}},
      {FILE_IMAGE,
       {{"jpg", ""},
        {"jpeg", ""},
        {"png", ""},
        {"tga", ""},
        {"bmp", ""},
        {"psd", ""},
        {"gif", ""},
        {"hdr", ""},
        {"pic", ""}}},
      {FILE_VIDEO, {{"avi", ""}, {"mp4", ""}, {"m4v", ""}, {"mov", ""}, {"mpg", ""}, {"mpeg", ""}}},
      {FILE_MODEL,
       {{"fbx", ""}, {"dae", ""}, {"gltf", ""}, {"glb", ""}, {"obj", ""}, {"ply", ""}, {"x", ""}}},
      {FILE_AUDIO,
       {{"wav", ""}, {"aif", ""}, {"aiff", ""}, {"flac", ""}, {"ogg", ""}, {"mp3", ""}}},
  };
  return table;
}

v::FileDialogFilter QVUtil::GetFileDialogFilter(QVFileType type) {
  v::FileDialogFilter filter;
  const auto &table = GetFileTypes();
  if (auto it = table.find(type); it != table.end()) {
    filter.types = it->second;
  }
  return filter;
}
