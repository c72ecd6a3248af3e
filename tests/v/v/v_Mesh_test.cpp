/*
 * Checks how meshes are built from plain arrays, generated shapes, hand-made scenes and model
 * data, down to the bytes in the vertex and index buffers. Small helpers read the buffers back,
 * and one of them compares the vertex format with an expected layout. Imported models first become
 * a MeshGeometry, which joins all kept meshes of a scene into one set of arrays, and a Mesh then
 * interleaves those arrays. Failed imports are checked through the result, the emptied geometry
 * and the captured log. The last test runs on a fake device to see what a deleted mesh releases.
 */
#include "v/v_Mesh.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"
#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v/v_VertexFormat.h"
#include "v_RenderTestSupport.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <Poco/Environment.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using v::Mesh;
using v::MeshGeometry;

// Reads float c of vertex k from the mesh's vertex buffer.
float VertexFloat(const Mesh &mesh, std::size_t k, std::size_t byteOffset, std::size_t c) {
  // The vertex buffer must exist; callers that are not sure of it check the layout or the count
  // first.
  const auto *bytes = static_cast<const std::uint8_t *>(mesh.vertexBuffer->GetData());
  float value;
  // The address is vertex times stride, plus the attribute's offset, plus the component. For
  // vertex 1, offset 12, component 2 and a stride of 32 that is 32 + 12 + 8 = 52. Copying the
  // bytes avoids reading a float through a pointer of another type.
  std::memcpy(&value,
              bytes + k * mesh.vertexBuffer->GetElementSize() + byteOffset + c * sizeof(float),
              sizeof(float));
  return value;
}

// The indices of the index buffer, widened.
std::vector<std::uint32_t> Indices(const Mesh &mesh) {
  std::vector<std::uint32_t> out;
  const auto count = static_cast<std::size_t>(mesh.indexBuffer->GetElementCount());
  const void *data = mesh.indexBuffer->GetData();
  for (std::size_t i = 0; i < count; ++i) {
    // Element size 4 means 32-bit indices, and anything else is read as 16-bit ones. Widening lets
    // the tests compare both kinds with the same vector type.
    out.push_back(mesh.indexBuffer->GetElementSize() == 4
                      ? static_cast<const std::uint32_t *>(data)[i]
                      : static_cast<const std::uint16_t *>(data)[i]);
  }
  return out;
}

std::int32_t VertexCount(const Mesh &mesh) {
  return mesh.vertexBuffer->GetElementCount();
}

// Expected place of an attribute, or -1 when it must be absent.
struct Layout {
  // All three are in bytes, counted from the start of a vertex. Position needs no field because it
  // is expected at 0.
  std::int32_t stride, normalOffset, texCoordOffset;
};

// A failed ASSERT in here leaves only this helper, not the test that called it. The caller goes
// on, so code after the call should not count on the layout having matched.
void ExpectLayout(const Mesh &mesh, const Layout &layout) {
  ASSERT_NE(mesh.vertexFormat, nullptr);
  ASSERT_NE(mesh.vertexBuffer, nullptr);
  ASSERT_NE(mesh.indexBuffer, nullptr);
  EXPECT_EQ(mesh.primitiveType, 3);
  EXPECT_EQ(mesh.vertexBuffer->GetElementSize(), layout.stride);
  EXPECT_EQ(mesh.vertexFormat->GetStride(0), layout.stride);
  EXPECT_EQ(mesh.vertexBuffer->GetUsage(), v::Buffer::STATIC);
  EXPECT_EQ(mesh.indexBuffer->GetUsage(), v::Buffer::STATIC);
  const struct {
    const char *name;
    std::int32_t offset;
    v::VertexElementType type;
    v::VertexSemantic semantic;
  } expected[] = {
      {"a_position", 0, v::VertexElementType::FLOAT3, v::VertexSemantic::POSITION},
      {"a_normal", layout.normalOffset, v::VertexElementType::FLOAT3, v::VertexSemantic::NORMAL},
      {"a_texcoord", layout.texCoordOffset, v::VertexElementType::FLOAT2,
       v::VertexSemantic::TEXCOORD},
  };
  // Counts the attributes that were expected, so that the last check also notices one that is in
  // the format but not in the table.
  std::size_t present = 0;
  for (const auto &e : expected) {
    SCOPED_TRACE(e.name);
    const v::VertexAttribute *a = mesh.vertexFormat->FindAttribute(e.name);
    // A negative offset asks for the attribute to be missing altogether, not merely unused.
    if (e.offset < 0) {
      EXPECT_EQ(a, nullptr);
      continue;
    }
    ++present;
    // Needed before the pointer is read below.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->offset, e.offset);
    EXPECT_EQ(a->type, e.type);
    EXPECT_EQ(a->semantic, e.semantic);
    EXPECT_EQ(a->stream, 0);
    EXPECT_FALSE(a->normalized);
  }
  EXPECT_EQ(mesh.vertexFormat->GetAttributeCount(), present);
}

// Logs at debug level into the capture for the test's lifetime.
class MeshTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Lines from earlier tests would otherwise satisfy the checks for a text in the log.
    qvtest::LogCapture::Get().Clear();
    v::Log::SetDebugLogging(true);
  }
  // The debug switch is static and outlives the fixture, so it is turned off again for the tests
  // that follow.
  void TearDown() override { v::Log::SetDebugLogging(false); }
};

// The order is position, normal, texture coordinate, of 12, 12 and 8 bytes, and a missing part
// leaves no gap. With texture coordinates alone they start at 12 and the stride is 20; with both
// they start at 24 and it is 32.
TEST_F(MeshTest, GeometryLayoutsInterleaveWhatIsPresent) {
  const struct {
    bool normals, texCoords;
    Layout layout;
  } cases[] = {
      {false, false, {12, -1, -1}},
      {false, true, {20, -1, 12}},
      {true, false, {24, 12, -1}},
      {true, true, {32, 12, 24}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "normals " << c.normals << " texcoords " << c.texCoords);
    MeshGeometry g;
    g.positions = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    if (c.normals) {
      g.normals = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    }
    if (c.texCoords) {
      g.texCoords = {10, 11, 12, 13, 14, 15};
    }
    // Descending order shows that the indices are copied as given, not renumbered.
    g.indices = {2, 1, 0};
    const Mesh mesh(g);
    ExpectLayout(mesh, c.layout);
    ASSERT_EQ(VertexCount(mesh), 3);
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(VertexFloat(mesh, k, 0, i), g.positions[k * 3 + i]);
        if (c.normals) {
          EXPECT_EQ(VertexFloat(mesh, k, c.layout.normalOffset, i), g.normals[k * 3 + i]);
        }
      }
      for (std::size_t i = 0; c.texCoords && i < 2; ++i) {
        EXPECT_EQ(VertexFloat(mesh, k, c.layout.texCoordOffset, i), g.texCoords[k * 2 + i]);
      }
    }
    EXPECT_EQ(Indices(mesh), g.indices);
    // A new mesh leaves its buffers unlocked and marked as modified.
    EXPECT_TRUE(mesh.vertexBuffer->IsModified());
    EXPECT_FALSE(mesh.vertexBuffer->IsLocked());
    EXPECT_TRUE(mesh.indexBuffer->IsModified());
    EXPECT_FALSE(mesh.indexBuffer->IsLocked());
  }
}

// The switch to 32 bits comes at 65535 vertices, although the highest index there, 65534, would
// still fit in 16. With 65534 vertices the indices are still two bytes wide.
TEST_F(MeshTest, IndexSizeFollowsTheVertexCount) {
  const struct {
    std::size_t vertices;
    std::int32_t indexSize;
  } cases[] = {{3, 2}, {65534, 2}, {65535, 4}, {70000, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.vertices);
    MeshGeometry g;
    g.positions.assign(c.vertices * 3, 0.0f);
    const auto last = static_cast<std::uint32_t>(c.vertices - 1);
    // The highest index is included, since it is the one a too narrow type would cut.
    g.indices = {0, last - 1, last};
    const Mesh mesh(g);
    EXPECT_EQ(mesh.indexBuffer->GetElementSize(), c.indexSize);
    EXPECT_EQ(mesh.indexBuffer->GetElementCount(), 3);
    EXPECT_EQ(Indices(mesh), g.indices);
  }
}

// The positions alone decide the vertex count, here 2. The other arrays cover just vertex 0, and
// vertex 1 must read as zeros instead of running past their ends. Both attributes stay in the
// layout.
TEST_F(MeshTest, ShortNormalAndTexCoordArraysArePaddedWithZeros) {
  MeshGeometry g;
  g.positions = {1, 1, 1, 2, 2, 2};
  g.normals = {0, 0, 1}; // one vertex short
  g.texCoords = {0.5f, 0.5f};
  const Mesh mesh(g);
  ExpectLayout(mesh, {32, 12, 24});
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(VertexFloat(mesh, 1, 12, i), 0.0f);
  }
  EXPECT_EQ(VertexFloat(mesh, 1, 24, 0), 0.0f);
  EXPECT_EQ(VertexFloat(mesh, 1, 24, 1), 0.0f);
}

// The default constructor creates no format and no buffers, unlike a failed import, which gives
// buffers with a count of 0. Code that takes any mesh has to handle both.
TEST_F(MeshTest, EmptyMeshHasNoBuffers) {
  const Mesh mesh;
  EXPECT_EQ(mesh.primitiveType, 3);
  EXPECT_EQ(mesh.vertexFormat, nullptr);
  EXPECT_EQ(mesh.vertexBuffer, nullptr);
  EXPECT_EQ(mesh.indexBuffer, nullptr);
}

TEST_F(MeshTest, SphereCountsAndLayout) {
  // Vertices form a grid of rings + 1 rows and sectors + 1 columns, because the seam column is
  // stored twice: 2 rings and 4 sectors give 3 * 5 = 15. Each pole fan adds one triangle per
  // sector. With 2.5 rings there are still three rows, but the counts show one fan of 4 and a full
  // band of 8, as ring 2 no longer equals the ring count.
  const struct {
    float rings, sectors;
    bool normals, texCoords;
    std::int32_t vertices, triangles;
    Layout layout;
  } cases[] = {
      {2, 4, true, true, 15, 8, {32, 12, 24}},
      // The middle ring adds two triangles per sector.
      {3, 4, true, true, 20, 4 + 8 + 4, {32, 12, 24}},
      {32, 48, true, true, 33 * 49, 48 + 30 * 96 + 48, {32, 12, 24}},
      {2, 4, false, true, 15, 8, {20, -1, 12}},
      {2, 4, true, false, 15, 8, {24, 12, -1}},
      {2.5f, 4, true, true, 15, 4 + 8, {32, 12, 24}},
      {0, 4, true, true, 5, 0, {32, 12, 24}},
      {-1, 4, true, true, 0, 0, {32, 12, 24}},
      {2, -1, true, true, 0, 0, {32, 12, 24}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rings << " rings, " << c.sectors << " sectors, normals "
                                    << c.normals << ", texcoords " << c.texCoords);
    // The Create functions return a raw pointer that the caller owns, hence the smart pointer
    // around each result.
    const std::unique_ptr<Mesh> mesh(
        Mesh::CreateSphere(1.5f, c.rings, c.sectors, c.normals, c.texCoords));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(VertexCount(*mesh), c.vertices);
    // Negative rings or sectors give a mesh without vertices; for those rows only the counts and
    // the index size are compared.
    if (c.vertices > 0) {
      ExpectLayout(*mesh, c.layout);
    }
    EXPECT_EQ(mesh->indexBuffer->GetElementSize(), 2);
    const std::vector<std::uint32_t> indices = Indices(*mesh);
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(c.triangles) * 3);
    for (const std::uint32_t i : indices) {
      // An index equal to the vertex count would already read past the buffer.
      ASSERT_LT(i, static_cast<std::uint32_t>(c.vertices));
    }
    // Every vertex must lie at the radius from the origin, and its normal must be the position
    // divided by that radius. Offset 12 is right for each row with normals, since they directly
    // follow the position.
    for (std::int32_t k = 0; k < c.vertices; ++k) {
      const float x = VertexFloat(*mesh, k, 0, 0), y = VertexFloat(*mesh, k, 0, 1),
                  z = VertexFloat(*mesh, k, 0, 2);
      ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 1.5f, 1e-5f) << "vertex " << k;
      for (std::size_t i = 0; c.normals && i < 3; ++i) {
        ASSERT_NEAR(VertexFloat(*mesh, k, 12, i), VertexFloat(*mesh, k, 0, i) / 1.5f, 1e-5f);
      }
    }
  }
}

TEST_F(MeshTest, SphereRunsFromTheSouthPoleWithTexCoordsOverTheUnitSquare) {
  // With 4 sectors a row has 5 vertices, so vertex number is ring * 5 + sector: ring 1, sector 1
  // is 6 and ring 2, sector 4 is 14.
  const std::unique_ptr<Mesh> mesh(Mesh::CreateSphere(2, 2, 4, true, true));
  ASSERT_EQ(VertexCount(*mesh), 15);
  // First vertex: ring 0, sector 0.
  EXPECT_FLOAT_EQ(VertexFloat(*mesh, 0, 0, 2), -2.0f);
  EXPECT_EQ(VertexFloat(*mesh, 0, 24, 0), 0.0f);
  EXPECT_EQ(VertexFloat(*mesh, 0, 24, 1), 0.0f);
  // Ring 1, sector 1: a quarter turn with 6.283 for a full turn.
  EXPECT_NEAR(VertexFloat(*mesh, 6, 0, 0), 2 * std::cos(6.283 / 4), 1e-5);
  // The test uses the rounded 6.283 rather than twice pi, as the tolerance of 1e-5 is tighter than
  // the error that rounding leaves at this radius.
  EXPECT_NEAR(VertexFloat(*mesh, 6, 0, 1), 2 * std::sin(6.283 / 4), 1e-5);
  // Sector 1 of 4 gives u = 0.25 and ring 1 of 2 gives v = 0.5.
  EXPECT_FLOAT_EQ(VertexFloat(*mesh, 6, 24, 0), 0.25f);
  EXPECT_FLOAT_EQ(VertexFloat(*mesh, 6, 24, 1), 0.5f);
  // Last vertex: ring 2, sector 4.
  EXPECT_NEAR(VertexFloat(*mesh, 14, 0, 2), 2.0f, 1e-6);
  EXPECT_EQ(VertexFloat(*mesh, 14, 24, 0), 1.0f);
  EXPECT_EQ(VertexFloat(*mesh, 14, 24, 1), 1.0f);
  // Ring 1 closes the pole fan, ring 2 (the last) the top fan.
  const std::vector<std::uint32_t> indices = Indices(*mesh);
  // Two fans of 4 triangles make 24 indices; the south fan fills the first 12, so the top fan
  // starts at index 12.
  ASSERT_EQ(indices.size(), 24u);
  EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.begin() + 3),
            (std::vector<std::uint32_t>{6, 5, 0}));
  // Vertex 11 is ring 2, sector 1, joined to vertices 5 and 6 of ring 1.
  EXPECT_EQ(std::vector<std::uint32_t>(indices.begin() + 12, indices.begin() + 15),
            (std::vector<std::uint32_t>{11, 5, 6}));
}

TEST_F(MeshTest, BoxHasEightCornersAndTwelveTriangles) {
  for (const bool normals : {false, true}) {
    SCOPED_TRACE(normals);
    // The sizes are half extents, measured from the centre: a width of 1 runs from -1 to 1.
    const std::unique_ptr<Mesh> mesh(Mesh::CreateBox(1, 2, 3, normals));
    ExpectLayout(*mesh, normals ? Layout{24, 12, -1} : Layout{12, -1, -1});
    ASSERT_EQ(VertexCount(*mesh), 8);
    EXPECT_EQ(mesh->indexBuffer->GetElementSize(), 2);
    const float corners[8][3] = {{-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3},
                                 {-1, -2, 3},  {1, -2, 3},  {1, 2, 3},  {-1, 2, 3}};
    // The eight corners are shared by three faces each, so a normal points from the centre through
    // its corner. Its length before scaling is the root of 1 + 4 + 9.
    const float length = std::sqrt(14.0f);
    for (std::size_t k = 0; k < 8; ++k) {
      for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(VertexFloat(*mesh, k, 0, i), corners[k][i]);
        if (normals) {
          EXPECT_FLOAT_EQ(VertexFloat(*mesh, k, 12, i), corners[k][i] / length);
        }
      }
    }
    // The first six triangles all start at corner 0 and cover the three faces that meet there; the
    // last six do the same from the opposite corner 6. Each is wound counter-clockwise seen from
    // outside.
    EXPECT_EQ(Indices(*mesh),
              (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2, 0, 1, 5, 0, 5, 4, 0, 4, 7, 0, 7, 3,
                                          6, 4, 5, 6, 7, 4, 6, 5, 1, 6, 1, 2, 6, 2, 3, 6, 3, 7}));
  }
  // A box without extent gets zero normals rather than NaN.
  const std::unique_ptr<Mesh> flat(Mesh::CreateBox(0, 0, 0, true));
  // NaN equals nothing, so this comparison would fail on it.
  EXPECT_EQ(VertexFloat(*flat, 0, 12, 0), 0.0f);
}

TEST_F(MeshTest, PlaneIsAGridFacingZ) {
  // Vertices run along x first, then y, and each cell gives two triangles that share a diagonal.
  // In the 3 by 2 grid the first cell has corners 0, 1, 4 and 3 and gives 0 1 4 and 0 4 3. A
  // single vertex has no cell, hence no indices.
  const struct {
    std::int32_t columns, rows;
    bool normals, texCoords;
    std::int32_t vertices;
    std::vector<std::uint32_t> indices;
    Layout layout;
  } cases[] = {
      {3, 2, true, true, 6, {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}, {32, 12, 24}},
      {2, 3, false, true, 6, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}, {20, -1, 12}},
      {2, 2, true, false, 4, {0, 1, 3, 0, 3, 2}, {24, 12, -1}},
      {2, 2, false, false, 4, {0, 1, 3, 0, 3, 2}, {12, -1, -1}},
      {1, 1, true, true, 1, {}, {32, 12, 24}},
      {0, 5, true, true, 0, {}, {32, 12, 24}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    const std::unique_ptr<Mesh> mesh(
        Mesh::CreatePlane(c.columns, c.rows, 2, 3, c.normals, c.texCoords));
    ASSERT_EQ(VertexCount(*mesh), c.vertices);
    EXPECT_EQ(Indices(*mesh), c.indices);
    if (c.vertices == 0) {
      continue;
    }
    ExpectLayout(*mesh, c.layout);
    for (std::int32_t k = 0; k < c.vertices; ++k) {
      // Row and column come back from the vertex number. Vertex 4 of the 3 by 2 grid is row 1,
      // column 1, so u is 0.5 and v is 1, which places it at (0, 3).
      const std::int32_t i = k / c.columns, j = k % c.columns;
      // One column or row would divide by zero here; the mesh is expected to use 0, which puts the
      // vertex at the negative edge.
      const float u = c.columns > 1 ? float(j) / float(c.columns - 1) : 0.0f;
      const float v = c.rows > 1 ? float(i) / float(c.rows - 1) : 0.0f;
      EXPECT_FLOAT_EQ(VertexFloat(*mesh, k, 0, 0), (2 * u - 1) * 2);
      EXPECT_FLOAT_EQ(VertexFloat(*mesh, k, 0, 1), (2 * v - 1) * 3);
      EXPECT_EQ(VertexFloat(*mesh, k, 0, 2), 0.0f);
      if (c.normals) {
        EXPECT_EQ(VertexFloat(*mesh, k, 12, 2), 1.0f);
      }
      if (c.texCoords) {
        EXPECT_FLOAT_EQ(VertexFloat(*mesh, k, c.layout.texCoordOffset, 0), u);
        EXPECT_FLOAT_EQ(VertexFloat(*mesh, k, c.layout.texCoordOffset, 1), v);
      }
    }
  }
}

// A scene built by hand, for what an importer never produces.
struct SceneMesh {
  // Bits of aiPrimitiveType, which decide whether the mesh is kept; they are set freely and need
  // not agree with the faces.
  unsigned int primitives;
  std::vector<aiVector3D> positions;
  std::vector<std::vector<unsigned int>> faces;
  bool normals, texCoords;
};

// The scene takes ownership of everything allocated here. Assimp's destructors free the arrays
// with delete[], so they have to come from new[] and must not be shared between meshes.
std::unique_ptr<aiScene> MakeScene(const std::vector<SceneMesh> &meshes) {
  auto scene = std::make_unique<aiScene>();
  scene->mNumMeshes = static_cast<unsigned int>(meshes.size());
  scene->mMeshes = new aiMesh *[meshes.size()];
  for (std::size_t m = 0; m < meshes.size(); ++m) {
    const SceneMesh &in = meshes[m];
    auto *mesh = scene->mMeshes[m] = new aiMesh();
    mesh->mPrimitiveTypes = in.primitives;
    mesh->mNumVertices = static_cast<unsigned int>(in.positions.size());
    mesh->mVertices = new aiVector3D[in.positions.size()];
    if (in.normals) {
      mesh->mNormals = new aiVector3D[in.positions.size()];
    }
    if (in.texCoords) {
      mesh->mTextureCoords[0] = new aiVector3D[in.positions.size()];
      // Two components are declared although the array holds three floats per vertex; the third,
      // 0.5, must not turn up in the converted coordinates.
      mesh->mNumUVComponents[0] = 2;
    }
    for (std::size_t k = 0; k < in.positions.size(); ++k) {
      mesh->mVertices[k] = in.positions[k];
      if (in.normals) {
        mesh->mNormals[k] = aiVector3D(0, 0, 1);
      }
      if (in.texCoords) {
        mesh->mTextureCoords[0][k] = aiVector3D(0.25f, 0.75f, 0.5f);
      }
    }
    mesh->mNumFaces = static_cast<unsigned int>(in.faces.size());
    mesh->mFaces = new aiFace[in.faces.size()];
    for (std::size_t f = 0; f < in.faces.size(); ++f) {
      mesh->mFaces[f].mNumIndices = static_cast<unsigned int>(in.faces[f].size());
      mesh->mFaces[f].mIndices = new unsigned int[in.faces[f].size()];
      std::copy(in.faces[f].begin(), in.faces[f].end(), mesh->mFaces[f].mIndices);
    }
  }
  return scene;
}

// Kept meshes are joined and their indices moved by the number of vertices kept so far. The quad
// follows 3 vertices, so 0 2 3 becomes 3 5 6. The two meshes with lines in them add neither
// vertices nor offset, and the face with index 9 is dropped because the quad has just 4 vertices.
TEST_F(MeshTest, ConvertSceneOffsetsIndicesAndPadsMissingArrays) {
  const unsigned int triangles = aiPrimitiveType_TRIANGLE;
  const std::unique_ptr<aiScene> scene = MakeScene({
      {triangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, true, true},
      // Lines and mixed meshes are left out entirely.
      {aiPrimitiveType_LINE, {{5, 5, 5}, {6, 6, 6}}, {{0, 1}}, true, true},
      {triangles | aiPrimitiveType_LINE,
       {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}},
       {{0, 1, 2}},
       true,
       true},
      // Triangulated polygons still count as triangles.
      {triangles | aiPrimitiveType_NGONEncodingFlag,
       {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
       {{0, 1, 2}, {0, 2, 3}, {0, 1, 9}}, // the last face points past the mesh
       false,
       false},
  });
  MeshGeometry g;
  g.positions = {9, 9, 9}; // replaced
  Mesh::ConvertScene(scene.get(), g);
  EXPECT_EQ(g.positions,
            (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}));
  EXPECT_EQ(g.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
  // One mesh with normals is enough to give all seven vertices a normal; the four of the quad are
  // zeros.
  EXPECT_EQ(g.normals,
            (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The same holds for texture coordinates. Since one mesh brings its own, none are generated for
  // the quad.
  EXPECT_EQ(g.texCoords,
            (std::vector<float>{0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The logged number is that of the whole scene, with the two skipped meshes included.
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Number of meshes: 4"));

  // A null scene is accepted and empties what the geometry held.
  Mesh::ConvertScene(nullptr, g);
  EXPECT_TRUE(g.positions.empty());
  EXPECT_TRUE(g.indices.empty());
}

// Without any texture coordinates in the scene, u is (x - smallest x) / extent, and v is the same
// for y. For x of -4, -3 and -1 the extent is 3, giving 0, 1/3 and 1. This row would catch a
// maximum that starts at 0, which would make the extent 4.
TEST_F(MeshTest, GeneratedTexCoordsSpanTheExtentsOfXAndY) {
  const struct {
    const char *name;
    std::vector<aiVector3D> positions;
    std::vector<float> texCoords;
  } cases[] = {
      {"x from -2 to 2, y from 0 to 1", {{-2, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {0, 0, 1, 0, 0.5f, 1}},
      {"all x negative", {{-4, -1, 0}, {-3, -1, 0}, {-1, 1, 0}}, {0, 0, 1.0f / 3, 0, 1, 1}},
      // One x for all vertices: no extent, u is 0.
      {"no x extent", {{5, 0, 0}, {5, 2, 0}, {5, 0, 1}}, {0, 0, 0, 1, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<aiScene> scene =
        MakeScene({{aiPrimitiveType_TRIANGLE, c.positions, {{0, 1, 2}}, true, false}});
    MeshGeometry g;
    Mesh::ConvertScene(scene.get(), g);
    // The sizes must match before the loop indexes both arrays.
    ASSERT_EQ(g.texCoords.size(), c.texCoords.size());
    for (std::size_t i = 0; i < c.texCoords.size(); ++i) {
      EXPECT_FLOAT_EQ(g.texCoords[i], c.texCoords[i]) << "component " << i;
    }
  }
}

// Two objects, a triangle at z = 0 and a quad at z = 1, without normals or
// texture coordinates.
const char *const kTwoObjects = "o first\n"
                                "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                "f 1 2 3\n"
                                "o second\n"
                                "v -2 0 1\nv 2 0 1\nv 2 1 1\nv -2 1 1\n"
                                "f 4 5 6 7\n";

// Checks the import of kTwoObjects: the quad's triangles reference only the
// quad's vertices, the triangle's only the triangle's, and texture
// coordinates follow the planar projection.
void ExpectTwoObjects(const MeshGeometry &g) {
  // The two objects' 3 and 4 vertices stay unduplicated, and the quad is split into two triangles,
  // which makes three in all.
  ASSERT_EQ(g.positions.size(), 7u * 3);
  ASSERT_EQ(g.indices.size(), 3u * 3);
  ASSERT_EQ(g.normals.size(), 7u * 3);
  ASSERT_EQ(g.texCoords.size(), 7u * 2);
  int first = 0, second = 0;
  for (std::size_t t = 0; t < 3; ++t) {
    // The objects differ in z, so the z of a triangle's first vertex tells which object it belongs
    // to, and its other vertices must agree.
    const float z = g.positions[g.indices[t * 3] * 3 + 2];
    for (std::size_t i = 0; i < 3; ++i) {
      ASSERT_LT(g.indices[t * 3 + i], 7u);
      EXPECT_EQ(g.positions[g.indices[t * 3 + i] * 3 + 2], z) << "triangle " << t;
    }
    (z == 0.0f ? first : second)++;
  }
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  for (std::size_t k = 0; k < 7; ++k) {
    // The extents are those of both objects together: x runs from -2 to 2, so u is (x + 2) / 4,
    // and y runs from 0 to 1, so v equals y. Projecting each object by itself would give the
    // triangle other values.
    EXPECT_FLOAT_EQ(g.texCoords[k * 2], (g.positions[k * 3] + 2) / 4);
    EXPECT_FLOAT_EQ(g.texCoords[k * 2 + 1], g.positions[k * 3 + 1]);
  }
}

TEST_F(MeshTest, ModelFromMemoryJoinsItsMeshes) {
  MeshGeometry g;
  ASSERT_TRUE(
      Mesh::LoadGeometry(kTwoObjects, static_cast<std::int32_t>(std::strlen(kTwoObjects)), g));
  ExpectTwoObjects(g);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("v.Mesh: LoadGeometry: From Memory"));
  EXPECT_FALSE(qvtest::LogCapture::Get().Contains("FAILED!"));

  const std::unique_ptr<Mesh> mesh(
      Mesh::CreateFromMemory(kTwoObjects, static_cast<std::int32_t>(std::strlen(kTwoObjects))));
  // The full layout is expected although the model text has neither normals nor texture
  // coordinates, because the import fills in both.
  ExpectLayout(*mesh, {32, 12, 24});
  EXPECT_EQ(VertexCount(*mesh), 7);
  EXPECT_EQ(mesh->indexBuffer->GetElementCount(), 9);
}

TEST_F(MeshTest, ModelFileIsFoundThroughEnvironmentVariables) {
  const qvtest::TempHome home;
  qvtest::WriteFile(home.Path() + "models/two.obj", kTwoObjects);
  // A material that is a FIFO is skipped instead of blocking the import.
  qvtest::WriteFile(home.Path() + "models/fifo.obj",
                    std::string("mtllib pipe.mtl\n") + kTwoObjects);
  // Opening a FIFO for reading waits until something opens it for writing, and nothing here does.
  // An import that opened it would hang the test.
  ASSERT_EQ(::mkfifo((home.Path() + "models/pipe.mtl").c_str(), 0600), 0);
  Poco::Environment::set("QV_MESH_TEST_DIR", home.Path() + "models");
  for (const std::string &path :
       {home.Path() + "models/two.obj", std::string("%QV_MESH_TEST_DIR%/two.obj"),
        home.Path() + "models/fifo.obj"}) {
    SCOPED_TRACE(path);
    qvtest::LogCapture::Get().Clear();
    MeshGeometry g;
    ASSERT_TRUE(Mesh::LoadGeometry(path, g));
    ExpectTwoObjects(g);
    // The log shows the path as it was passed in, with the variable between percent signs not yet
    // replaced.
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("v.Mesh: LoadGeometry: '" + path + "'"));
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Number of meshes: "));
    EXPECT_FALSE(qvtest::LogCapture::Get().Contains("FAILED!"));
  }
  const std::unique_ptr<Mesh> mesh(Mesh::CreateFromFile(home.Path() + "models/two.obj"));
  EXPECT_EQ(VertexCount(*mesh), 7);
  EXPECT_EQ(mesh->indexBuffer->GetElementCount(), 9);
}

// The paths cover a missing file, a broken and an empty one, a FIFO, a directory, a device that
// never ends and an unset variable. The call has to return for all of them, without waiting on the
// FIFO or reading the device forever.
TEST_F(MeshTest, UnreadableModelsGiveAnEmptyMesh) {
  const qvtest::TempHome home;
  qvtest::WriteFile(home.Path() + "corrupt.ply", "ply\nformat ascii 1.0\nelement vertex 3\n"
                                                 "property float x\nend_header\n1 2\n\x01\xff");
  qvtest::WriteFile(home.Path() + "empty.obj", "");
  qvtest::WriteFile(home.Path() + "sub/keep", "");
  ASSERT_EQ(::mkfifo((home.Path() + "fifo.obj").c_str(), 0600), 0);
  for (const std::string &path :
       {home.Path() + "missing.obj", home.Path() + "corrupt.ply", home.Path() + "empty.obj",
        home.Path() + "fifo.obj", home.Path() + "sub", std::string("/dev/zero"),
        std::string("%QV_MESH_UNSET_VARIABLE%/two.obj")}) {
    SCOPED_TRACE(path);
    qvtest::LogCapture::Get().Clear();
    MeshGeometry g;
    // Filled beforehand to show that a failed load empties the geometry instead of leaving old
    // data behind.
    g.positions = {1, 2, 3};
    EXPECT_FALSE(Mesh::LoadGeometry(path, g));
    EXPECT_TRUE(g.positions.empty());
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("v.Mesh: LoadGeometry: '" + path + "'"));
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("FAILED!"));

    // Creating from a bad path still returns a mesh, with a format and buffers of count 0, so
    // callers cannot detect the failure by a null pointer. With no normals or texture coordinates
    // the format holds the position alone.
    const std::unique_ptr<Mesh> mesh(Mesh::CreateFromFile(path));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(VertexCount(*mesh), 0);
    EXPECT_EQ(mesh->indexBuffer->GetElementCount(), 0);
    ExpectLayout(*mesh, {12, -1, -1});
  }
}

TEST_F(MeshTest, UnreadableDataGivesAnEmptyMesh) {
  // Contains a zero byte at the start, so its length has to come from sizeof; strlen would give 0.
  const char garbage[] = "\x00\x01\x02 not a model \xff\xfe";
  const struct {
    const char *name;
    const void *data;
    std::int32_t size;
  } cases[] = {
      {"garbage", garbage, sizeof(garbage)},
      {"no data", nullptr, 10},
      {"zero size", kTwoObjects, 0},
      {"negative size", kTwoObjects, -1},
  };
  // Null data and sizes of zero or less must fail like unreadable bytes do, with the same log
  // lines. The last two rows use a valid model, so the size alone causes the failure.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::LogCapture::Get().Clear();
    MeshGeometry g;
    EXPECT_FALSE(Mesh::LoadGeometry(c.data, c.size, g));
    EXPECT_TRUE(g.positions.empty());
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("v.Mesh: LoadGeometry: From Memory"));
    EXPECT_TRUE(qvtest::LogCapture::Get().Contains("FAILED!"));
    const std::unique_ptr<Mesh> mesh(Mesh::CreateFromMemory(c.data, c.size));
    EXPECT_EQ(VertexCount(*mesh), 0);
    EXPECT_EQ(mesh->indexBuffer->GetElementCount(), 0);
  }
}

class MeshRelease : public rdtest::WithFakeDevice {};

TEST_F(MeshRelease, DeletedMeshReleasesItsBuffers) {
  Mesh *mesh = Mesh::CreateBox(1, 1, 1, false);
  // The pointers are collected before the mesh goes, since its members cannot be read after the
  // delete. Afterwards they serve just for comparison.
  const std::vector<rdtest::Call> expected = {{"ReleaseVertexFormat", mesh->vertexFormat},
                                              {"ReleaseVertexBuffer", mesh->vertexBuffer},
                                              {"ReleaseIndexBuffer", mesh->indexBuffer}};
  delete mesh;
  // Comparing the whole list fixes the order, format first and index buffer last, and fails on a
  // release that is missing or made twice.
  EXPECT_EQ(factory.calls, expected);
}

} // namespace
