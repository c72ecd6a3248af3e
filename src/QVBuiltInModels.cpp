#include "QVBuiltInModels.h"

#include "v/v_Mesh.h"

#include <cstddef>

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
  const Text text = GetText(model);
  return v::Mesh::CreateFromMemory(text.data, text.size);
}
