// Build-time tool: writes the application's generated built-in models as
// Wavefront OBJ text.
//
//   qv_models <teapot.obj> <head.obj>
//
// The teapot is the classic teapot's public-domain bicubic Bézier patches,
// evaluated on a regular grid per patch, with normals from the surface
// derivatives and the patch parameters as texture coordinates. The head is a
// monkey-like head of our own, built from deformed spheres, with smooth
// normals and no texture coordinates. Both are y-up and about two units
// across, centred on the origin. Any failure ends the tool with exit code 1.

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// One model as the OBJ writer wants it: one normal (and, when present, one
// texture coordinate) per position, triangles as index triples.
struct Model {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> texCoords;
  std::vector<std::array<std::uint32_t, 3>> triangles;
};

// ---------------------------------------------------------------------------
// Teapot

// Ten patches of the classic teapot (rim, body, lid, bottom, handle, spout),
// 16 control-point indices each, row by row. The rim, body, lid and bottom
// cover one quarter turn and are mirrored into the other three quarters; the
// handle and spout cover one side and are mirrored across the y = 0 plane.
constexpr int kPatches[10][16] = {
    {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
    {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
    {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3},
    {0, 1, 2, 3, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117},
    {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37},
    {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56},
    {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67},
    {68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83},
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
};
constexpr int kQuarterPatches = 6; // the first six are mirrored four ways

// Control points, z up; the teapot stands on z = 0 and is 3.15 high.
constexpr float kPoints[127][3] = {
    {0.2f, 0, 2.7f},          {0.2f, -0.112f, 2.7f},      {0.112f, -0.2f, 2.7f},
    {0, -0.2f, 2.7f},         {1.3375f, 0, 2.53125f},     {1.3375f, -0.749f, 2.53125f},
    {0.749f, -1.3375f, 2.53125f}, {0, -1.3375f, 2.53125f}, {1.4375f, 0, 2.53125f},
    {1.4375f, -0.805f, 2.53125f}, {0.805f, -1.4375f, 2.53125f}, {0, -1.4375f, 2.53125f},
    {1.5f, 0, 2.4f},          {1.5f, -0.84f, 2.4f},       {0.84f, -1.5f, 2.4f},
    {0, -1.5f, 2.4f},         {1.75f, 0, 1.875f},         {1.75f, -0.98f, 1.875f},
    {0.98f, -1.75f, 1.875f},  {0, -1.75f, 1.875f},        {2, 0, 1.35f},
    {2, -1.12f, 1.35f},       {1.12f, -2, 1.35f},         {0, -2, 1.35f},
    {2, 0, 0.9f},             {2, -1.12f, 0.9f},          {1.12f, -2, 0.9f},
    {0, -2, 0.9f},            {-2, 0, 0.9f},              {2, 0, 0.45f},
    {2, -1.12f, 0.45f},       {1.12f, -2, 0.45f},         {0, -2, 0.45f},
    {1.5f, 0, 0.225f},        {1.5f, -0.84f, 0.225f},     {0.84f, -1.5f, 0.225f},
    {0, -1.5f, 0.225f},       {1.5f, 0, 0.15f},           {1.5f, -0.84f, 0.15f},
    {0.84f, -1.5f, 0.15f},    {0, -1.5f, 0.15f},          {-1.6f, 0, 2.025f},
    {-1.6f, -0.3f, 2.025f},   {-1.5f, -0.3f, 2.25f},      {-1.5f, 0, 2.25f},
    {-2.3f, 0, 2.025f},       {-2.3f, -0.3f, 2.025f},     {-2.5f, -0.3f, 2.25f},
    {-2.5f, 0, 2.25f},        {-2.7f, 0, 2.025f},         {-2.7f, -0.3f, 2.025f},
    {-3, -0.3f, 2.25f},       {-3, 0, 2.25f},             {-2.7f, 0, 1.8f},
    {-2.7f, -0.3f, 1.8f},     {-3, -0.3f, 1.8f},          {-3, 0, 1.8f},
    {-2.7f, 0, 1.575f},       {-2.7f, -0.3f, 1.575f},     {-3, -0.3f, 1.35f},
    {-3, 0, 1.35f},           {-2.5f, 0, 1.125f},         {-2.5f, -0.3f, 1.125f},
    {-2.65f, -0.3f, 0.9375f}, {-2.65f, 0, 0.9375f},       {-2, -0.3f, 0.9f},
    {-1.9f, -0.3f, 0.6f},     {-1.9f, 0, 0.6f},           {1.7f, 0, 1.425f},
    {1.7f, -0.66f, 1.425f},   {1.7f, -0.66f, 0.6f},       {1.7f, 0, 0.6f},
    {2.6f, 0, 1.425f},        {2.6f, -0.66f, 1.425f},     {3.1f, -0.66f, 0.825f},
    {3.1f, 0, 0.825f},        {2.3f, 0, 2.1f},            {2.3f, -0.25f, 2.1f},
    {2.4f, -0.25f, 2.025f},   {2.4f, 0, 2.025f},          {2.7f, 0, 2.4f},
    {2.7f, -0.25f, 2.4f},     {3.3f, -0.25f, 2.4f},       {3.3f, 0, 2.4f},
    {2.8f, 0, 2.475f},        {2.8f, -0.25f, 2.475f},     {3.525f, -0.25f, 2.49375f},
    {3.525f, 0, 2.49375f},    {2.9f, 0, 2.475f},          {2.9f, -0.15f, 2.475f},
    {3.45f, -0.15f, 2.5125f}, {3.45f, 0, 2.5125f},        {2.8f, 0, 2.4f},
    {2.8f, -0.15f, 2.4f},     {3.2f, -0.15f, 2.4f},       {3.2f, 0, 2.4f},
    {0, 0, 3.15f},            {0.8f, 0, 3.15f},           {0.8f, -0.45f, 3.15f},
    {0.45f, -0.8f, 3.15f},    {0, -0.8f, 3.15f},          {0, 0, 2.85f},
    {1.4f, 0, 2.4f},          {1.4f, -0.784f, 2.4f},      {0.784f, -1.4f, 2.4f},
    {0, -1.4f, 2.4f},         {0.4f, 0, 2.55f},           {0.4f, -0.224f, 2.55f},
    {0.224f, -0.4f, 2.55f},   {0, -0.4f, 2.55f},          {1.3f, 0, 2.55f},
    {1.3f, -0.728f, 2.55f},   {0.728f, -1.3f, 2.55f},     {0, -1.3f, 2.55f},
    {1.3f, 0, 2.4f},          {1.3f, -0.728f, 2.4f},      {0.728f, -1.3f, 2.4f},
    {0, -1.3f, 2.4f},         {0, 0, 0},                  {1.425f, -0.798f, 0},
    {1.5f, 0, 0.075f},        {1.425f, 0, 0},             {0.798f, -1.425f, 0},
    {0, -1.5f, 0.075f},       {0, -1.425f, 0},            {1.5f, -0.84f, 0.075f},
    {0.84f, -1.5f, 0.075f},
};

using Patch = std::array<glm::vec3, 16>; // control points, row-major [row][column]

// The cubic Bernstein weights at t and their derivatives.
void Bernstein(float t, float b[4], float d[4]) {
  const float s = 1 - t;
  b[0] = s * s * s;
  b[1] = 3 * t * s * s;
  b[2] = 3 * t * t * s;
  b[3] = t * t * t;
  d[0] = -3 * s * s;
  d[1] = 3 * s * s - 6 * t * s;
  d[2] = 6 * t * s - 3 * t * t;
  d[3] = 3 * t * t;
}

// Position and the two derivatives at (u along rows, v along columns).
void Evaluate(const Patch &patch, float u, float v, glm::vec3 &position, glm::vec3 &du,
              glm::vec3 &dv) {
  float bu[4], du4[4], bv[4], dv4[4];
  Bernstein(u, bu, du4);
  Bernstein(v, bv, dv4);
  position = du = dv = glm::vec3(0);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const glm::vec3 &p = patch[static_cast<std::size_t>(row * 4 + column)];
      position += bu[row] * bv[column] * p;
      du += du4[row] * bv[column] * p;
      dv += bu[row] * dv4[column] * p;
    }
  }
}

// The outward normal: the patches run down (or outward) along the rows and
// clockwise seen from above along the columns, so it is dv × du. Where a
// patch edge collapses into a point (lid top, bottom centre) the derivatives
// vanish and the normal is taken a little inside the patch.
glm::vec3 Normal(const Patch &patch, float u, float v) {
  glm::vec3 p, du, dv;
  for (float step : {0.0f, 1e-3f, 1e-2f}) {
    const float uu = u < 0.5f ? u + step : u - step;
    const float vv = v < 0.5f ? v + step : v - step;
    Evaluate(patch, uu, vv, p, du, dv);
    const glm::vec3 n = glm::cross(dv, du);
    if (glm::length(n) > 1e-6f)
      return glm::normalize(n);
  }
  throw std::runtime_error("teapot patch without a normal");
}

// The 32 patches: the ten above and their mirror images. A mirror image
// reverses the columns as well, so every patch keeps the outward winding.
std::vector<Patch> TeapotPatches() {
  std::vector<Patch> patches;
  for (int i = 0; i < 10; ++i) {
    auto make = [&](float sx, float sy, bool reverse) {
      Patch patch;
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
          const int source = kPatches[i][row * 4 + (reverse ? 3 - column : column)];
          const float *c = kPoints[source];
          patch[static_cast<std::size_t>(row * 4 + column)] =
              glm::vec3(sx * c[0], sy * c[1], c[2]);
        }
      }
      patches.push_back(patch);
    };
    make(1, 1, false);
    make(1, -1, true);
    if (i < kQuarterPatches) {
      make(-1, 1, true);
      make(-1, -1, false);
    }
  }
  return patches;
}

// z up to y up (a rotation, so the winding stays outward), scaled to about
// two units across and centred in height.
glm::vec3 TeapotToModel(const glm::vec3 &p) {
  constexpr float kScale = 1.0f / 3.0f;
  constexpr float kHalfHeight = 3.15f / 2;
  return kScale * glm::vec3(p.x, p.z - kHalfHeight, -p.y);
}
glm::vec3 TeapotNormalToModel(const glm::vec3 &n) {
  return glm::vec3(n.x, n.z, -n.y);
}

// Where a patch edge collapses into a point its grid points differ only by
// rounding; a triangle with two such corners is a sliver, not a face.
bool Degenerate(const glm::vec3 &a, const glm::vec3 &b, const glm::vec3 &c) {
  constexpr float kSame = 1e-5f;
  return glm::distance(a, b) < kSame || glm::distance(b, c) < kSame ||
         glm::distance(c, a) < kSame || glm::length(glm::cross(b - a, c - a)) < 1e-9f;
}

Model Teapot(int steps) {
  Model model;
  for (const Patch &patch : TeapotPatches()) {
    const auto base = static_cast<std::uint32_t>(model.positions.size());
    for (int i = 0; i <= steps; ++i) {
      for (int j = 0; j <= steps; ++j) {
        const float u = static_cast<float>(i) / static_cast<float>(steps);
        const float v = static_cast<float>(j) / static_cast<float>(steps);
        glm::vec3 p, du, dv;
        Evaluate(patch, u, v, p, du, dv);
        model.positions.push_back(TeapotToModel(p));
        model.normals.push_back(TeapotNormalToModel(Normal(patch, u, v)));
        model.texCoords.emplace_back(v, 1 - u);
      }
    }
    auto at = [&](int i, int j) {
      return base + static_cast<std::uint32_t>(i * (steps + 1) + j);
    };
    auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
      if (!Degenerate(model.positions[a], model.positions[b], model.positions[c]))
        model.triangles.push_back({a, b, c});
    };
    for (int i = 0; i < steps; ++i) {
      for (int j = 0; j < steps; ++j) {
        add(at(i, j), at(i, j + 1), at(i + 1, j + 1));
        add(at(i, j), at(i + 1, j + 1), at(i + 1, j));
      }
    }
  }
  return model;
}

// ---------------------------------------------------------------------------
// Head

// A bump of the given height on a sphere, in the direction `centre`, falling
// off with the angle from it.
struct Bump {
  glm::vec3 centre; // unit direction
  float height;
  float width; // angular falloff, radians
};

float Displacement(const glm::vec3 &direction, const std::vector<Bump> &bumps) {
  float d = 0;
  for (const Bump &bump : bumps) {
    const float angle = std::acos(std::clamp(glm::dot(direction, bump.centre), -1.0f, 1.0f));
    d += bump.height * std::exp(-(angle * angle) / (bump.width * bump.width));
  }
  return d;
}

// Adds a closed, deformed sphere: radius 1 plus the bumps, scaled per axis
// and moved to the centre. Normals are the averages of the faces around each
// vertex; seams and poles are welded so that they stay smooth.
void AddBlob(Model &model, int rings, int sectors, const glm::vec3 &centre, const glm::vec3 &scale,
             const std::vector<Bump> &bumps) {
  const auto base = static_cast<std::uint32_t>(model.positions.size());
  // Vertex grid: one pole vertex at each end, rings - 1 rows of sectors between.
  auto direction = [&](int ring, int sector) {
    const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings);
    const float phi = 2 * kPi * static_cast<float>(sector) / static_cast<float>(sectors);
    return glm::vec3(std::sin(theta) * std::sin(phi), std::cos(theta),
                     std::sin(theta) * std::cos(phi));
  };
  auto place = [&](const glm::vec3 &dir) {
    return centre + scale * (dir * (1 + Displacement(dir, bumps)));
  };
  model.positions.push_back(place(glm::vec3(0, 1, 0)));
  for (int ring = 1; ring < rings; ++ring) {
    for (int sector = 0; sector < sectors; ++sector)
      model.positions.push_back(place(direction(ring, sector)));
  }
  model.positions.push_back(place(glm::vec3(0, -1, 0)));
  const std::uint32_t top = base;
  const auto bottom = static_cast<std::uint32_t>(model.positions.size() - 1);
  auto at = [&](int ring, int sector) {
    return base + 1 + static_cast<std::uint32_t>((ring - 1) * sectors + (sector % sectors));
  };

  // Counter-clockwise seen from outside: the sectors run anticlockwise seen
  // from above (+y), the rings run downwards.
  const auto first = model.triangles.size();
  for (int sector = 0; sector < sectors; ++sector) {
    model.triangles.push_back({top, at(1, sector), at(1, sector + 1)});
    model.triangles.push_back({bottom, at(rings - 1, sector + 1), at(rings - 1, sector)});
  }
  for (int ring = 1; ring < rings - 1; ++ring) {
    for (int sector = 0; sector < sectors; ++sector) {
      model.triangles.push_back({at(ring, sector), at(ring + 1, sector), at(ring + 1, sector + 1)});
      model.triangles.push_back({at(ring, sector), at(ring + 1, sector + 1), at(ring, sector + 1)});
    }
  }

  model.normals.resize(model.positions.size(), glm::vec3(0));
  for (auto t = first; t < model.triangles.size(); ++t) {
    const auto &tri = model.triangles[t];
    const glm::vec3 n = glm::cross(model.positions[tri[1]] - model.positions[tri[0]],
                                   model.positions[tri[2]] - model.positions[tri[0]]);
    for (auto index : tri)
      model.normals[index] += n; // weighted by area
  }
  for (auto i = base; i < model.normals.size(); ++i)
    model.normals[i] = glm::normalize(model.normals[i]);
}

Model Head() {
  Model model;
  // Skull with a muzzle below the eyes, a brow above them and eye sockets.
  AddBlob(model, 48, 64, glm::vec3(0, 0.05f, 0), glm::vec3(0.78f, 0.82f, 0.74f),
          {{glm::normalize(glm::vec3(0, -0.45f, 1)), 0.32f, 0.42f},
           {glm::normalize(glm::vec3(0, -0.75f, 0.65f)), 0.12f, 0.35f},
           {glm::normalize(glm::vec3(0, 0.35f, 1)), 0.1f, 0.45f},
           {glm::normalize(glm::vec3(0.38f, 0.12f, 1)), -0.1f, 0.18f},
           {glm::normalize(glm::vec3(-0.38f, 0.12f, 1)), -0.1f, 0.18f},
           {glm::vec3(0, 1, 0), 0.06f, 0.6f}});
  // Eyes in the sockets.
  for (float side : {-1.0f, 1.0f})
    AddBlob(model, 16, 24, glm::vec3(side * 0.27f, 0.17f, 0.6f), glm::vec3(0.13f), {});
  // Ears: flat discs on the sides, cupped towards the front.
  for (float side : {-1.0f, 1.0f})
    AddBlob(model, 24, 32, glm::vec3(side * 0.9f, 0.12f, -0.08f), glm::vec3(0.1f, 0.34f, 0.3f),
            {{glm::vec3(side, 0, 0), -0.5f, 0.5f}});
  return model;
}

// ---------------------------------------------------------------------------
// Output

// Values that print as zero with the given resolution print without a sign.
double Clean(float value, float resolution = 1e-5f) {
  return std::fabs(value) < resolution / 2 ? 0.0 : static_cast<double>(value);
}

std::string Obj(const Model &model, const std::string &name, const std::string &comment) {
  std::ostringstream out;
  out << "# " << comment << "\n";
  out << "o " << name << "\n";
  char line[128];
  for (const auto &p : model.positions) {
    std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\n", Clean(p.x), Clean(p.y), Clean(p.z));
    out << line;
  }
  for (const auto &t : model.texCoords) {
    std::snprintf(line, sizeof line, "vt %.5f %.5f\n", Clean(t.x), Clean(t.y));
    out << line;
  }
  for (const auto &n : model.normals) {
    std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", Clean(n.x, 1e-4f), Clean(n.y, 1e-4f), Clean(n.z, 1e-4f));
    out << line;
  }
  out << "s 1\n";
  const bool uv = !model.texCoords.empty();
  for (const auto &tri : model.triangles) {
    out << "f";
    for (auto index : tri) {
      const auto i = index + 1;
      if (uv)
        out << ' ' << i << '/' << i << '/' << i;
      else
        out << ' ' << i << "//" << i;
    }
    out << "\n";
  }
  return out.str();
}

void Write(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out)
    throw std::runtime_error("cannot write '" + path + "'");
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: qv_models <teapot.obj> <head.obj>\n";
    return 2;
  }
  try {
    Write(argv[1], Obj(Teapot(12), "Teapot", "The classic teapot's Bezier patches, tessellated."));
    Write(argv[2], Obj(Head(), "Monkey", "A monkey-like head made of deformed spheres."));
  } catch (const std::exception &e) {
    std::cerr << "qv_models: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
