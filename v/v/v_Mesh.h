#pragma once

#include "v/v_Visual.h"

#include <cstdint>
#include <string>
#include <vector>

struct aiScene;

namespace v {

// The plain arrays a mesh is built from. Normals and texture coordinates are
// either empty or hold one entry per vertex.
struct MeshGeometry {
  std::vector<float> positions;       // x, y, z per vertex
  std::vector<float> normals;         // x, y, z per vertex, or empty
  std::vector<float> texCoords;       // u, v per vertex, or empty
  std::vector<std::uint32_t> indices; // three per triangle
};

// A drawable triangle mesh: one interleaved vertex stream ("a_position", then
// "a_normal" and "a_texcoord" when present, all floats) and a 16-bit index
// buffer, or a 32-bit one when there are 65535 vertices or more. Immutable
// once built; the creators never return null, a failed import gives a mesh
// without vertices.
class Mesh : public Visual {
public:
  static constexpr std::int32_t kKind = 3; // triangle lists

  // An empty mesh without buffers.
  Mesh();
  explicit Mesh(const MeshGeometry &geometry);

  // Imports a model file or model data in memory; the caller owns the mesh.
  static Mesh *CreateFromFile(const std::string &path);
  static Mesh *CreateFromMemory(const void *data, std::int32_t size);

  // Imports a model and converts its triangle meshes into the geometry,
  // replacing what it held. Returns false, with an empty geometry, when
  // nothing could be imported. Percent-delimited environment variable names
  // in the path are expanded; only regular files are read.
  static bool LoadGeometry(const std::string &path, MeshGeometry &geometry);
  static bool LoadGeometry(const void *data, std::int32_t size, MeshGeometry &geometry);
  // Replaces the geometry by the scene's pure triangle meshes, indices offset
  // by the vertices of the meshes before them. When some meshes have normals
  // or texture coordinates and others not, the others get zeros; when none
  // has texture coordinates they are projected from x and y. A null scene
  // gives an empty geometry.
  static void ConvertScene(const aiScene *scene, MeshGeometry &geometry);

  // A UV sphere around the origin with rings + 1 rows of sectors + 1
  // vertices, z from -radius to +radius.
  static Mesh *CreateSphere(float radius, float rings, float sectors, bool normals, bool texCoords);
  // 8 corners at the half extents and 12 triangles; no texture coordinates.
  static Mesh *CreateBox(float halfX, float halfY, float halfZ, bool normals);
  // A grid of columns × rows vertices in the z = 0 plane facing +z.
  static Mesh *CreatePlane(std::int32_t columns, std::int32_t rows, float halfWidth,
                           float halfHeight, bool normals, bool texCoords);
};

} // namespace v
