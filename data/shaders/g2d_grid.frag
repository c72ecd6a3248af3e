#version 450
// 2D renderer: a two-level grid; major lines win where both kinds meet.
layout(push_constant) uniform PushConstants {
  vec4 res_offset;       // rectangle size in pixels (x, y), top-left grid offset (z, w)
  vec4 minor_size_space; // minor line width (x, y), spacing (z, w)
  vec4 minor_color;
  vec4 major_size_space; // major line width (x, y), spacing (z, w)
  vec4 major_color;
} fs_pcs;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

bool OnLine(vec2 p, vec4 sizeSpace) {
  return mod(ceil(p.x) + sizeSpace.x / 2.0, sizeSpace.z) < sizeSpace.x ||
         mod(ceil(p.y) + sizeSpace.y / 2.0, sizeSpace.w) < sizeSpace.y;
}

void main() {
  vec2 p = vec2(v_texcoord.x, 1.0 - v_texcoord.y) * fs_pcs.res_offset.xy - fs_pcs.res_offset.zw;
  if (OnLine(p, fs_pcs.major_size_space)) {
    fragColor = fs_pcs.major_color;
  } else if (OnLine(p, fs_pcs.minor_size_space)) {
    fragColor = fs_pcs.minor_color;
  } else {
    fragColor = vec4(0.0);
  }
}
