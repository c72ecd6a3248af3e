// The model importer module: the importer library's C++ interface behind two
// C entry points, so that the framework opens it only when a model is
// imported.

#include "v/native/v_AssimpImport_ASSIMP.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <system_error>

namespace {

// The importer's file system, refusing everything that is not a regular
// file: a FIFO would block the import forever and a device like /dev/zero
// would be read without end. This also covers files that a model names
// (materials).
class RegularFileIOSystem : public Assimp::DefaultIOSystem {
public:
  bool Exists(const char *file) const override { return IsRegularFile(file); }
  Assimp::IOStream *Open(const char *file, const char *mode) override {
    return IsRegularFile(file) ? Assimp::DefaultIOSystem::Open(file, mode) : nullptr;
  }

private:
  static bool IsRegularFile(const char *file) {
    std::error_code error;
    return file && std::filesystem::is_regular_file(std::filesystem::path(file), error);
  }
};

} // namespace

extern "C" __attribute__((visibility("default"))) const aiScene *
v_assimp_import(const char *path, const void *data, std::size_t size, unsigned int flags,
                void **importer) {
  auto *owner = new Assimp::Importer;
  *importer = owner;
  owner->SetIOHandler(new RegularFileIOSystem);
  if (path != nullptr)
    return owner->ReadFile(path, flags);
  if (data != nullptr && size > 0)
    return owner->ReadFileFromMemory(data, size, flags);
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) void v_assimp_release(void *importer) {
  delete static_cast<Assimp::Importer *>(importer);
}

// The types the framework calls them by.
[[maybe_unused]] constexpr v::native::AssimpImportFunction kImport = &v_assimp_import;
[[maybe_unused]] constexpr v::native::AssimpReleaseFunction kRelease = &v_assimp_release;
