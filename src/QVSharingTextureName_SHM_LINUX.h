#pragma once

#include <string>

namespace v {
class Texture2D;
}

// The OpenGL name of the texture's GPU object on the default device, which
// must be of the named back-end ("GL2" or "GL3"); 0 for another back-end,
// another device, or a texture that has no image on the GPU yet (never
// drawn into or uploaded). Main thread.
unsigned QVSharingTextureName(const std::string &backend, v::Texture2D *texture);
// The same on a device of one back-end.
unsigned QVSharingTextureNameGL2(v::Texture2D *texture);
unsigned QVSharingTextureNameGL3(v::Texture2D *texture);
