#pragma once

#include <cstdint>

namespace v {
class Mesh;
}

// The models a render pass can draw without a file, held in the program as
// Wavefront OBJ text: "Box" (a cube of half-size 0.75 with one normal per
// face and the texture laid out as an unfolded cross), "Teapot" (the classic
// teapot, with normals and texture coordinates) and "Monkey" (a monkey-like
// head, with normals and no texture coordinates). The values of `Model` are
// the render pass's primitive indices of these models. Both teapot and head
// are y-up, centred on the origin and about two units across.
class QVBuiltInModels {
public:
  enum class Model : std::int32_t { Box = 1, Teapot = 3, Monkey = 4 };

  // The OBJ text of a model; it lives as long as the program.
  struct Text {
    const char *data;
    std::int32_t size;
  };
  static Text GetText(Model model);
  static const char *GetName(Model model);

  // A new mesh of the model, as Mesh::CreateFromMemory reads it from the
  // model's text (read once per process); the caller owns it. Each call
  // builds a new mesh.
  static v::Mesh *CreateMesh(Model model);
};
