#pragma once

namespace v {

// Hands the framework's built-in shader document (held in the program,
// zlib-compressed) to the resource manager: the 2D renderer's shaders, the
// texture copy shaders and the video colour conversion, under their fixed
// "v.Internal." ids. Called once by App::Init before the application's own
// initialisation; calling it again reloads the same set.
void LoadBuiltInResources();

} // namespace v
