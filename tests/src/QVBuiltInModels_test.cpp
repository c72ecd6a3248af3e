// The built-in models: the box exactly as its table gives it, and the
// generated teapot and head as drawable, outward-facing surfaces.

#include "QVBuiltInModels.h"

#include "qvtest_LogCapture.h"

#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v/v_Mesh.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Model = QVBuiltInModels::Model;

std::string Text(Model model) {
  const auto text = QVBuiltInModels::GetText(model);
  return std::string(text.data, static_cast<std::size_t>(text.size));
}

// The lines of the OBJ text that start with the keyword, without it.
std::vector<std::string> Records(const std::string &text, const std::string &keyword) {
  std::vector<std::string> records;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(keyword + " ", 0) == 0)
      records.push_back(line.substr(keyword.size() + 1));
  }
  return records;
}

std::vector<std::array<float, 3>> Numbers(const std::vector<std::string> &records) {
  std::vector<std::array<float, 3>> out;
  for (const auto &record : records) {
    std::istringstream in(record);
    std::array<float, 3> values{0, 0, 0};
    for (float &value : values)
      in >> value;
    out.push_back(values);
  }
  return out;
}

v::MeshGeometry Geometry(Model model) {
  const auto text = QVBuiltInModels::GetText(model);
  v::MeshGeometry geometry;
  EXPECT_TRUE(v::Mesh::LoadGeometry(text.data, text.size, geometry)) << QVBuiltInModels::GetName(model);
  return geometry;
}

glm::vec3 At(const std::vector<float> &values, std::size_t vertex) {
  return {values[3 * vertex], values[3 * vertex + 1], values[3 * vertex + 2]};
}

TEST(QVBuiltInModelsTest, BoxTextIsTheGivenCube) {
  const std::string text = Text(Model::Box);
  const std::vector<std::array<float, 3>> vertices = {
      {-0.75f, 0.75f, 0.75f},  {-0.75f, -0.75f, -0.75f}, {-0.75f, -0.75f, 0.75f},
      {-0.75f, 0.75f, -0.75f}, {0.75f, -0.75f, -0.75f},  {0.75f, 0.75f, -0.75f},
      {0.75f, -0.75f, 0.75f},  {0.75f, 0.75f, 0.75f}};
  const std::vector<std::array<float, 3>> texCoords = {
      {0.625f, 0, 0},    {0.375f, 0.25f, 0}, {0.375f, 0, 0},     {0.625f, 0.25f, 0},
      {0.375f, 0.5f, 0}, {0.625f, 0.5f, 0},  {0.375f, 0.75f, 0}, {0.625f, 0.75f, 0},
      {0.375f, 1, 0},    {0.125f, 0.75f, 0}, {0.125f, 0.5f, 0},  {0.875f, 0.5f, 0},
      {0.625f, 1, 0},    {0.875f, 0.75f, 0}};
  const std::vector<std::array<float, 3>> normals = {{-1, 0, 0}, {0, 0, -1}, {1, 0, 0},
                                                     {0, 0, 1},  {0, -1, 0}, {0, 1, 0}};
  const std::vector<std::string> faces = {
      "1/1/1 2/2/1 3/3/1",  "4/4/2 5/5/2 2/2/2",  "6/6/3 7/7/3 5/5/3",   "8/8/4 3/9/4 7/7/4",
      "5/5/5 3/10/5 2/11/5", "4/12/6 8/8/6 6/6/6", "1/1/1 4/4/1 2/2/1",   "4/4/2 6/6/2 5/5/2",
      "6/6/3 8/8/3 7/7/3",  "8/8/4 1/13/4 3/9/4", "5/5/5 7/7/5 3/10/5",  "4/12/6 1/14/6 8/8/6"};
  EXPECT_EQ(Numbers(Records(text, "v")), vertices);
  EXPECT_EQ(Numbers(Records(text, "vt")), texCoords);
  EXPECT_EQ(Numbers(Records(text, "vn")), normals);
  EXPECT_EQ(Records(text, "f"), faces);
}

// Each face keeps its own four corners (one normal and its own texture
// corners per face): 24 vertices, 12 triangles.
TEST(QVBuiltInModelsTest, BoxLoadsWithFourCornersPerFace) {
  const v::MeshGeometry g = Geometry(Model::Box);
  ASSERT_EQ(g.positions.size(), 24u * 3);
  EXPECT_EQ(g.indices.size(), 36u);
  ASSERT_EQ(g.normals.size(), g.positions.size());
  ASSERT_EQ(g.texCoords.size(), 24u * 2);
  std::map<std::tuple<float, float, float>, int> cornersPerNormal;
  for (std::size_t i = 0; i < 24; ++i) {
    const glm::vec3 p = At(g.positions, i);
    const glm::vec3 n = At(g.normals, i);
    EXPECT_FLOAT_EQ(std::fabs(p.x), 0.75f);
    EXPECT_FLOAT_EQ(std::fabs(p.y), 0.75f);
    EXPECT_FLOAT_EQ(std::fabs(p.z), 0.75f);
    // The face's normal is its own axis, pointing to the corner's side.
    EXPECT_NEAR(glm::dot(n, p), 0.75f, 1e-5f);
    ++cornersPerNormal[{n.x, n.y, n.z}];
  }
  EXPECT_EQ(cornersPerNormal.size(), 6u);
  for (const auto &entry : cornersPerNormal)
    EXPECT_EQ(entry.second, 4);

  const std::unique_ptr<v::Mesh> mesh(QVBuiltInModels::CreateMesh(Model::Box));
  ASSERT_NE(mesh->vertexBuffer, nullptr);
  EXPECT_EQ(mesh->vertexBuffer->GetElementCount(), 24);
  EXPECT_EQ(mesh->indexBuffer->GetElementCount(), 36);
}

// Six times the signed volume enclosed by the triangles (outward winding
// gives a positive value) and, for each triangle, whether its winding agrees
// with its corners' normals.
struct Orientation {
  double volume = 0;
  std::size_t triangles = 0, disagreeing = 0;
};

Orientation Orient(const v::MeshGeometry &g) {
  Orientation o;
  for (std::size_t t = 0; t + 2 < g.indices.size(); t += 3) {
    const glm::vec3 a = At(g.positions, g.indices[t]);
    const glm::vec3 b = At(g.positions, g.indices[t + 1]);
    const glm::vec3 c = At(g.positions, g.indices[t + 2]);
    o.volume += static_cast<double>(glm::dot(a, glm::cross(b, c)));
    const glm::vec3 face = glm::cross(b - a, c - a);
    const glm::vec3 corners = At(g.normals, g.indices[t]) + At(g.normals, g.indices[t + 1]) +
                              At(g.normals, g.indices[t + 2]);
    ++o.triangles;
    if (glm::dot(face, corners) <= 0)
      ++o.disagreeing;
  }
  return o;
}

TEST(QVBuiltInModelsTest, GeneratedModelsAreOutwardFacingSurfaces) {
  const struct {
    Model model;
    bool texCoords;
    std::size_t minTriangles;
  } cases[] = {{Model::Teapot, true, 5000}, {Model::Monkey, false, 5000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(QVBuiltInModels::GetName(c.model));
    EXPECT_EQ(Records(Text(c.model), "vt").empty(), !c.texCoords);
    const v::MeshGeometry g = Geometry(c.model);
    ASSERT_FALSE(g.positions.empty());
    ASSERT_EQ(g.normals.size(), g.positions.size());
    EXPECT_GE(g.indices.size() / 3, c.minTriangles);

    const Orientation o = Orient(g);
    EXPECT_GT(o.volume, 0.0);
    EXPECT_EQ(o.disagreeing, 0u) << "of " << o.triangles;

    // At the outermost vertex in each axis direction the surface faces that
    // way: this catches a part (handle, spout, lid, ear) turned inside out.
    const glm::vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    glm::vec3 low(1e9f), high(-1e9f);
    for (const glm::vec3 &axis : axes) {
      std::size_t best = 0;
      for (std::size_t i = 0; i < g.positions.size() / 3; ++i) {
        if (glm::dot(At(g.positions, i), axis) > glm::dot(At(g.positions, best), axis))
          best = i;
      }
      EXPECT_GT(glm::dot(At(g.normals, best), axis), 0.5f)
          << "axis " << axis.x << "," << axis.y << "," << axis.z;
    }
    for (std::size_t i = 0; i < g.positions.size() / 3; ++i) {
      low = glm::min(low, At(g.positions, i));
      high = glm::max(high, At(g.positions, i));
    }
    // About two units across, around the origin.
    EXPECT_GT(high.x - low.x, 1.5f);
    EXPECT_LT(high.x - low.x, 3.0f);
    EXPECT_LT(std::fabs(high.y + low.y), 0.5f);
  }
}

// Where two teapot patches meet, their edges coincide and run in opposite
// directions: no gap or overlap from a wrong control point, no patch wound
// against its neighbours.
TEST(QVBuiltInModelsTest, TeapotPatchesMeetEdgeToEdge) {
  // Read from the text itself: the importer would hide slivers.
  const std::string text = Text(Model::Teapot);
  const auto positions = Numbers(Records(text, "v"));
  auto key = [&](const std::string &corner) {
    const auto &p = positions.at(std::stoul(corner.substr(0, corner.find('/'))) - 1);
    return std::make_tuple(std::lround(p[0] * 1e4f), std::lround(p[1] * 1e4f),
                           std::lround(p[2] * 1e4f));
  };
  using Key = decltype(key(""));
  std::map<std::pair<Key, Key>, int> directed;
  for (const std::string &face : Records(text, "f")) {
    std::istringstream in(face);
    std::vector<std::string> corners(3);
    in >> corners[0] >> corners[1] >> corners[2];
    for (std::size_t e = 0; e < 3; ++e)
      ++directed[{key(corners[e]), key(corners[(e + 1) % 3])}];
  }
  ASSERT_GT(directed.size(), 10000u);
  std::size_t repeated = 0, open = 0;
  for (const auto &[edge, count] : directed) {
    if (count > 1)
      ++repeated;
    if (!directed.count({edge.second, edge.first}))
      ++open;
  }
  EXPECT_EQ(repeated, 0u) << "edges wound the same way by two triangles";
  // The teapot is open only where it is open in life: the spout's mouth and
  // the gap between lid and rim.
  EXPECT_LT(open, directed.size() / 50) << "of " << directed.size();
}

TEST(QVBuiltInModelsTest, EveryModelBuildsAMeshWithItsName) {
  const struct {
    Model model;
    std::int32_t index;
    const char *name;
  } cases[] = {{Model::Box, 1, "Box"}, {Model::Teapot, 3, "Teapot"}, {Model::Monkey, 4, "Monkey"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<std::int32_t>(c.model), c.index);
    EXPECT_STREQ(QVBuiltInModels::GetName(c.model), c.name);
    const v::MeshGeometry g = Geometry(c.model);
    const std::unique_ptr<v::Mesh> first(QVBuiltInModels::CreateMesh(c.model));
    const std::unique_ptr<v::Mesh> second(QVBuiltInModels::CreateMesh(c.model));
    ASSERT_NE(first->vertexBuffer, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->vertexBuffer->GetElementCount(),
              static_cast<std::int32_t>(g.positions.size() / 3));
    EXPECT_EQ(first->indexBuffer->GetElementCount(), static_cast<std::int32_t>(g.indices.size()));
    EXPECT_GT(first->indexBuffer->GetElementCount(), 0);
  }
}

// A project may give every pass a built-in model: its text is read once per
// process, and each mesh after that is built from what was read.
TEST(QVBuiltInModelsTest, EachModelsTextIsReadOncePerProcess) {
  v::Log::SetDebugLogging(true);
  qvtest::LogCapture::Get().Clear();
  for (const Model model : {Model::Box, Model::Teapot, Model::Monkey}) {
    for (int i = 0; i < 3; ++i) {
      const std::unique_ptr<v::Mesh> mesh(QVBuiltInModels::CreateMesh(model));
      EXPECT_GT(mesh->vertexBuffer->GetElementCount(), 0);
    }
  }
  int reads = 0;
  for (const std::string &line : qvtest::LogCapture::Get().Lines()) {
    reads += line.find("v.Mesh: LoadGeometry: From Memory") != std::string::npos;
  }
  v::Log::SetDebugLogging(false);
  EXPECT_LE(reads, 3) << "at most one reading per model";
}

} // namespace
