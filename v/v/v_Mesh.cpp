#include "v/v_Mesh.h"

#include "v/v_Buffer.h"
#include "v/v_Log.h"
#include "v/v_VertexFormat.h"

#include <Poco/Environment.h>
#include <Poco/Format.h>

#include "v/native/v_AssimpImport_ASSIMP.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace v {

namespace {

// Tangent space, joined vertices, triangulation, smooth normals, split large
// meshes, bone weights, validation, cache locality, redundant materials, sort
// by primitive type, degenerates, invalid data, UV generation, instances and
// mesh optimisation.
constexpr unsigned int kImportFlags = aiProcessPreset_TargetRealtime_MaxQuality;
static_assert(kImportFlags == 0x379ECB, "the import flags changed with this Assimp version");

// Only meshes of 16-bit addressable size take 2-byte indices.
constexpr std::size_t kFirstVertexCountWith32BitIndices = 65535;

// The importer module, opened by the first import; null, with the reason
// logged once, when it cannot be opened.
struct AssimpModule {
  native::AssimpImportFunction import = nullptr;
  native::AssimpReleaseFunction release = nullptr;
};

const AssimpModule *GetAssimpModule() {
  // A function-local static: the first caller opens it, concurrent callers
  // wait for it, and later calls cost a check.
  static const AssimpModule *module = []() -> const AssimpModule * {
    Poco::Logger &logger = GetFrameworkLogger();
    void *handle = dlopen(V_ASSIMP_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char *why = dlerror();
      poco_error(logger, Poco::format("v.Mesh: Cannot open the model importer '%s': %s",
                                      std::string(V_ASSIMP_MODULE),
                                      std::string(why != nullptr ? why : "unknown error")));
      return nullptr;
    }
    static AssimpModule functions;
    functions.import =
        reinterpret_cast<native::AssimpImportFunction>(dlsym(handle, native::kAssimpImportName));
    functions.release =
        reinterpret_cast<native::AssimpReleaseFunction>(dlsym(handle, native::kAssimpReleaseName));
    if (functions.import == nullptr || functions.release == nullptr) {
      poco_error(logger, Poco::format("v.Mesh: The model importer '%s' lacks its entry points",
                                      std::string(V_ASSIMP_MODULE)));
      dlclose(handle);
      return nullptr;
    }
    poco_information(logger, Poco::format("v.Mesh: Opened the model importer '%s'",
                                          std::string(V_ASSIMP_MODULE)));
    return &functions;
  }();
  return module;
}

// Imports through the module and converts the scene; false when the module
// is missing or the import gave no scene.
bool Import(const char *path, const void *data, std::size_t size, MeshGeometry &geometry) {
  const AssimpModule *module = GetAssimpModule();
  if (module == nullptr)
    return false;
  void *importer = nullptr;
  const aiScene *scene = module->import(path, data, size, kImportFlags, &importer);
  if (scene != nullptr)
    Mesh::ConvertScene(scene, geometry);
  // The importer owns the scene.
  module->release(importer);
  return scene != nullptr;
}

// Replaces each %NAME% whose variable is set by its value and keeps the text
// of unset names as it is.
std::string ExpandPercentVariables(const std::string &text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('%', pos);
    if (open == std::string::npos) {
      break;
    }
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      break;
    }
    out.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && Poco::Environment::has(name)) {
      out += Poco::Environment::get(name);
      pos = close + 1;
    } else {
      // The closing sign may open the next name.
      out.append(text, open, close - open);
      pos = close;
    }
  }
  out.append(text, pos, std::string::npos);
  return out;
}

bool IsTriangleMesh(const aiMesh *mesh) {
  // Triangulating polygons marks the mesh with the n-gon encoding flag; it
  // describes the triangle order, not another primitive type.
  return mesh &&
         (mesh->mPrimitiveTypes & ~static_cast<unsigned int>(aiPrimitiveType_NGONEncodingFlag)) ==
             aiPrimitiveType_TRIANGLE;
}

// Planar projection on x and y over all positions; an axis without extent
// gives 0 instead of a division by zero.
void GenerateTexCoords(MeshGeometry &geometry) {
  const std::size_t count = geometry.positions.size() / 3;
  float minX = std::numeric_limits<float>::max(), minY = std::numeric_limits<float>::max();
  float maxX = std::numeric_limits<float>::lowest(), maxY = std::numeric_limits<float>::lowest();
  for (std::size_t k = 0; k < count; ++k) {
    const float x = geometry.positions[k * 3], y = geometry.positions[k * 3 + 1];
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  const float extentX = maxX - minX, extentY = maxY - minY;
  geometry.texCoords.resize(count * 2);
  for (std::size_t k = 0; k < count; ++k) {
    const float x = geometry.positions[k * 3], y = geometry.positions[k * 3 + 1];
    geometry.texCoords[k * 2] = extentX > 0.0f ? (x - minX) / extentX : 0.0f;
    geometry.texCoords[k * 2 + 1] = extentY > 0.0f ? (y - minY) / extentY : 0.0f;
  }
}

// Appends p and, with normals, p scaled to unit length (zero for the origin).
void AppendVertex(MeshGeometry &g, const glm::vec3 &p, bool normals) {
  g.positions.insert(g.positions.end(), {p.x, p.y, p.z});
  if (normals) {
    const float length = glm::length(p);
    const glm::vec3 n = length > 0.0f ? p / length : glm::vec3(0.0f);
    g.normals.insert(g.normals.end(), {n.x, n.y, n.z});
  }
}

// The value at index i of a per-vertex array, or 0 past its end, so that a
// short array cannot make the vertex loop read past it.
float At(const std::vector<float> &values, std::size_t i) {
  return i < values.size() ? values[i] : 0.0f;
}

bool FitsBuffer(double count) {
  return count <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

} // namespace

Mesh::Mesh() : Visual(kKind) {}

Mesh::Mesh(const MeshGeometry &geometry) : Visual(kKind) {
  std::size_t vertexCount = geometry.positions.size() / 3;
  std::size_t indexCount = geometry.indices.size();
  if (!FitsBuffer(static_cast<double>(vertexCount)) ||
      !FitsBuffer(static_cast<double>(indexCount))) {
    poco_error(GetFrameworkLogger(),
               Poco::format("v.Mesh: Too many vertices (%z) or indices (%z); the mesh is empty!",
                            vertexCount, indexCount));
    vertexCount = 0;
    indexCount = 0;
  }
  const bool hasNormals = !geometry.normals.empty();
  const bool hasTexCoords = !geometry.texCoords.empty();
  const std::int32_t stride = 12 + (hasNormals ? 12 : 0) + (hasTexCoords ? 8 : 0);

  vertexBuffer =
      new VertexBuffer(static_cast<std::int32_t>(vertexCount), stride, Buffer::STATIC, 1);
  if (auto *out = static_cast<float *>(vertexBuffer->Lock(Buffer::WRITE))) {
    for (std::size_t k = 0; k < vertexCount; ++k) {
      for (std::size_t c = 0; c < 3; ++c) {
        *out++ = geometry.positions[k * 3 + c];
      }
      if (hasNormals) {
        for (std::size_t c = 0; c < 3; ++c) {
          *out++ = At(geometry.normals, k * 3 + c);
        }
      }
      if (hasTexCoords) {
        *out++ = At(geometry.texCoords, k * 2);
        *out++ = At(geometry.texCoords, k * 2 + 1);
      }
    }
  }
  vertexBuffer->Unlock();

  const bool wide = vertexCount >= kFirstVertexCountWith32BitIndices;
  indexBuffer =
      new IndexBuffer(static_cast<std::int32_t>(indexCount), wide ? 4 : 2, Buffer::STATIC, 1);
  if (void *out = indexBuffer->Lock(Buffer::WRITE)) {
    if (wide) {
      std::copy_n(geometry.indices.begin(), indexCount, static_cast<std::uint32_t *>(out));
    } else {
      auto *narrow = static_cast<std::uint16_t *>(out);
      for (std::size_t i = 0; i < indexCount; ++i) {
        narrow[i] = static_cast<std::uint16_t>(geometry.indices[i]);
      }
    }
  }
  indexBuffer->Unlock();

  vertexFormat = new VertexFormat();
  vertexFormat->AddAttribute("a_position", VertexElementType::FLOAT3, VertexSemantic::POSITION);
  if (hasNormals) {
    vertexFormat->AddAttribute("a_normal", VertexElementType::FLOAT3, VertexSemantic::NORMAL);
  }
  if (hasTexCoords) {
    vertexFormat->AddAttribute("a_texcoord", VertexElementType::FLOAT2, VertexSemantic::TEXCOORD);
  }
  vertexFormat->Finalize();
}

Mesh *Mesh::CreateFromFile(const std::string &path) {
  MeshGeometry geometry;
  LoadGeometry(path, geometry);
  return new Mesh(geometry);
}

Mesh *Mesh::CreateFromMemory(const void *data, std::int32_t size) {
  MeshGeometry geometry;
  LoadGeometry(data, size, geometry);
  return new Mesh(geometry);
}

bool Mesh::LoadGeometry(const std::string &path, MeshGeometry &geometry) {
  Poco::Logger &logger = GetFrameworkLogger();
  poco_debug(logger, Poco::format("v.Mesh: LoadGeometry: '%s'", path));
  geometry = MeshGeometry();

  if (!Import(ExpandPercentVariables(path).c_str(), nullptr, 0, geometry)) {
    poco_debug(logger, "FAILED!");
    return false;
  }
  return true;
}

bool Mesh::LoadGeometry(const void *data, std::int32_t size, MeshGeometry &geometry) {
  Poco::Logger &logger = GetFrameworkLogger();
  poco_debug(logger, "v.Mesh: LoadGeometry: From Memory");
  geometry = MeshGeometry();
  // Files that the data names (materials) are read as regular files only,
  // as for a model file.
  if (data == nullptr || size <= 0 ||
      !Import(nullptr, data, static_cast<std::size_t>(size), geometry)) {
    poco_debug(logger, "FAILED!");
    return false;
  }
  return true;
}

void Mesh::ConvertScene(const aiScene *scene, MeshGeometry &geometry) {
  geometry = MeshGeometry();
  if (!scene || !scene->mMeshes || scene->mNumMeshes == 0) {
    return;
  }
  poco_debug(GetFrameworkLogger(), Poco::format("Number of meshes: %?d", scene->mNumMeshes));

  // Arrays must hold one entry per vertex, so a mesh without normals or
  // texture coordinates gets zeros when another mesh has them.
  bool anyNormals = false, anyTexCoords = false;
  for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh *mesh = scene->mMeshes[m];
    if (IsTriangleMesh(mesh)) {
      anyNormals = anyNormals || mesh->HasNormals();
      anyTexCoords = anyTexCoords || mesh->HasTextureCoords(0);
    }
  }

  std::uint32_t offset = 0;
  for (unsigned int m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh *mesh = scene->mMeshes[m];
    if (!IsTriangleMesh(mesh) || !mesh->mVertices) {
      continue;
    }
    const bool normals = mesh->HasNormals();
    const bool texCoords = mesh->HasTextureCoords(0);
    for (unsigned int k = 0; k < mesh->mNumVertices; ++k) {
      if (anyNormals) {
        const aiVector3D n = normals ? mesh->mNormals[k] : aiVector3D();
        geometry.normals.insert(geometry.normals.end(), {n.x, n.y, n.z});
      }
      if (anyTexCoords) {
        const aiVector3D t = texCoords ? mesh->mTextureCoords[0][k] : aiVector3D();
        geometry.texCoords.insert(geometry.texCoords.end(), {t.x, t.y});
      }
      const aiVector3D &p = mesh->mVertices[k];
      geometry.positions.insert(geometry.positions.end(), {p.x, p.y, p.z});
    }
    for (unsigned int f = 0; mesh->mFaces && f < mesh->mNumFaces; ++f) {
      const aiFace &face = mesh->mFaces[f];
      // A face that is no triangle of this mesh would shift every later
      // triangle or let a draw read past the vertices.
      if (face.mNumIndices != 3 || !face.mIndices ||
          !std::all_of(face.mIndices, face.mIndices + 3,
                       [&](unsigned int i) { return i < mesh->mNumVertices; })) {
        continue;
      }
      for (unsigned int i = 0; i < 3; ++i) {
        geometry.indices.push_back(face.mIndices[i] + offset);
      }
    }
    offset += mesh->mNumVertices;
  }

  if (geometry.texCoords.empty()) {
    GenerateTexCoords(geometry);
  }
}

Mesh *Mesh::CreateSphere(float radius, float rings, float sectors, bool normals, bool texCoords) {
  MeshGeometry g;
  // Negative (or NaN) counts give no vertices.
  if (!(rings >= 0.0f) || !(sectors >= 0.0f)) {
    return new Mesh(g);
  }
  // Counts that would not fit a buffer give an empty mesh.
  if (!FitsBuffer((std::floor(double(rings)) + 1.0) * (std::floor(double(sectors)) + 1.0))) {
    poco_error(GetFrameworkLogger(),
               Poco::format("v.Mesh: CreateSphere: Too many rings (%f) or sectors (%f)!",
                            double(rings), double(sectors)));
    return new Mesh(g);
  }
  // Vertices per ring; the triangle indices step over whole rings.
  const std::uint32_t ringWidth = static_cast<std::uint32_t>(std::floor(sectors)) + 1;
  for (std::uint32_t i = 0; double(i) <= double(rings); ++i) {
    const double theta = rings > 0.0f ? i * 3.1415 / rings : 0.0;
    const float z = static_cast<float>(-radius * std::cos(theta));
    const float s = static_cast<float>(std::sin(theta));
    for (std::uint32_t j = 0; double(j) <= double(sectors); ++j) {
      const double phi = sectors > 0.0f ? j * 6.283 / sectors : 0.0;
      const float x = s * radius * static_cast<float>(std::cos(phi));
      const float y = s * radius * static_cast<float>(std::sin(phi));
      AppendVertex(g, {x, y, z}, normals);
      if (texCoords) {
        g.texCoords.push_back(sectors > 0.0f ? static_cast<float>(j / double(sectors)) : 0.0f);
        g.texCoords.push_back(rings > 0.0f ? static_cast<float>(i / double(rings)) : 0.0f);
      }
      if (i > 0 && j > 0) {
        const std::uint32_t c = i * ringWidth + j;
        const std::uint32_t p = (i - 1) * ringWidth + j;
        if (i == 1) {
          g.indices.insert(g.indices.end(), {c, c - 1, p - 1});
        } else if (double(i) == double(rings)) {
          g.indices.insert(g.indices.end(), {c, p - 1, p});
        } else {
          g.indices.insert(g.indices.end(), {c, c - 1, p - 1, c, p - 1, p});
        }
      }
    }
  }
  return new Mesh(g);
}

Mesh *Mesh::CreateBox(float halfX, float halfY, float halfZ, bool normals) {
  MeshGeometry g;
  const float a = halfX, b = halfY, c = halfZ;
  for (const glm::vec3 &p :
       {glm::vec3(-a, -b, -c), glm::vec3(a, -b, -c), glm::vec3(a, b, -c), glm::vec3(-a, b, -c),
        glm::vec3(-a, -b, c), glm::vec3(a, -b, c), glm::vec3(a, b, c), glm::vec3(-a, b, c)}) {
    AppendVertex(g, p, normals);
  }
  g.indices = {0, 2, 1, 0, 3, 2, 0, 1, 5, 0, 5, 4, 0, 4, 7, 0, 7, 3,
               6, 4, 5, 6, 7, 4, 6, 5, 1, 6, 1, 2, 6, 2, 3, 6, 3, 7};
  return new Mesh(g);
}

Mesh *Mesh::CreatePlane(std::int32_t columns, std::int32_t rows, float halfWidth, float halfHeight,
                        bool normals, bool texCoords) {
  MeshGeometry g;
  if (columns <= 0 || rows <= 0) {
    return new Mesh(g);
  }
  if (!FitsBuffer(double(columns) * double(rows))) {
    poco_error(GetFrameworkLogger(),
               Poco::format("v.Mesh: CreatePlane: Too many columns (%d) or rows (%d)!",
                            int(columns), int(rows)));
    return new Mesh(g);
  }
  const auto C = static_cast<std::uint32_t>(columns), W = static_cast<std::uint32_t>(rows);
  // A single row or column lies at the low edge instead of dividing by zero.
  for (std::uint32_t i = 0; i < W; ++i) {
    const float v = W > 1 ? float(i) / float(W - 1) : 0.0f;
    for (std::uint32_t j = 0; j < C; ++j) {
      const float u = C > 1 ? float(j) / float(C - 1) : 0.0f;
      g.positions.insert(g.positions.end(),
                         {(2.0f * u - 1.0f) * halfWidth, (2.0f * v - 1.0f) * halfHeight, 0.0f});
      if (normals) {
        g.normals.insert(g.normals.end(), {0.0f, 0.0f, 1.0f});
      }
      if (texCoords) {
        g.texCoords.insert(g.texCoords.end(), {u, v});
      }
    }
  }
  for (std::uint32_t i = 0; i + 1 < W; ++i) {
    for (std::uint32_t j = 0; j + 1 < C; ++j) {
      const std::uint32_t k = i * C + j;
      g.indices.insert(g.indices.end(), {k, k + 1, k + C + 1, k, k + C + 1, k + C});
    }
  }
  return new Mesh(g);
}

} // namespace v
