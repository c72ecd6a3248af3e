#pragma once

// The model importer is a module of its own (libv_assimp.so), opened on the
// first import: the importer library and what it pulls in (Draco, minizip)
// cost every start of the program a noticeable share of its loading time,
// and most documents never import a model.
//
// The module's two entry points, by name, and their types.

#include <cstddef>

struct aiScene;

namespace v::native {

// Imports a model file (`data` null) or model data in memory (`path` null)
// with the import flags. Only regular files are read, also those a model
// names (materials). Returns the scene, or null, and in `importer` what
// owns the scene (also when null); the caller ends it with the release
// function.
using AssimpImportFunction = const aiScene *(*)(const char *path, const void *data,
                                                std::size_t size, unsigned int flags,
                                                void **importer);
using AssimpReleaseFunction = void (*)(void *importer);

inline constexpr const char *kAssimpImportName = "v_assimp_import";
inline constexpr const char *kAssimpReleaseName = "v_assimp_release";

} // namespace v::native
