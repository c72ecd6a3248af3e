#include "QVBuiltInModels.h"

#include "v/v_Mesh.h"

#include <cstddef>
#include <map>
#include <mutex>

// Embedded at build time (see data/CMakeLists.txt): the box as written in
// data/models, the teapot and the head as made by tools/qv_models.
extern const unsigned char qv_data_box_obj[];
extern const std::size_t qv_data_box_obj_size;
extern const unsigned char qv_data_teapot_obj[];
extern const std::size_t qv_data_teapot_obj_size;
extern const unsigned char qv_data_monkey_obj[];
extern const std::size_t qv_data_monkey_obj_size;

namespace {

QVBuiltInModels::Text MakeText(const unsigned char *data, std::size_t size) {
  return {reinterpret_cast<const char *>(data), static_cast<std::int32_t>(size)};
}

} // namespace

QVBuiltInModels::Text QVBuiltInModels::GetText(Model model) {
  switch (model) {
  case Model::Box:
    return MakeText(qv_data_box_obj, qv_data_box_obj_size);
  case Model::Teapot:
    return MakeText(qv_data_teapot_obj, qv_data_teapot_obj_size);
  case Model::Monkey:
    return MakeText(qv_data_monkey_obj, qv_data_monkey_obj_size);
  }
  return {nullptr, 0};
}

const char *QVBuiltInModels::GetName(Model model) {
  switch (model) {
  case Model::Box:
    return "Box";
  case Model::Teapot:
    return "Teapot";
  case Model::Monkey:
    return "Monkey";
  }
  return "";
}

v::Mesh *QVBuiltInModels::CreateMesh(Model model) {
  // The texts never change: each is read once per process, and every mesh
  // is built from that reading. Reading the text is most of a mesh's cost,
  // paid by every pass a project file gives a built-in model.
  static std::mutex lock;
  static std::map<Model, v::MeshGeometry> read;
  const std::lock_guard<std::mutex> guard(lock);
  auto it = read.find(model);
  if (it == read.end()) {
    const Text text = GetText(model);
    v::MeshGeometry geometry;
    v::Mesh::LoadGeometry(text.data, text.size, geometry);
    it = read.emplace(model, std::move(geometry)).first;
  }
  return new v::Mesh(it->second);
}
