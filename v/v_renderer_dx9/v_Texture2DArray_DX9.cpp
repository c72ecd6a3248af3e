/*
 * Passes the array kind to the base and leaves the device untouched.
 */
#include "v_renderer_dx9/v_Texture2DArray_DX9.h"

namespace v::dx9 {

PdrTexture2DArray::PdrTexture2DArray(RenderDevice &) : PdrTexture(kTexture2DArray) {}

} // namespace v::dx9
