#version 450
// Output anti-aliasing: blurs along the local edge direction found from the
// lumas of the four diagonal neighbours, and falls back to the narrower blur
// where the wider one leaves the neighbourhood's luma range.
layout(binding = 0) uniform sampler2D texture0;

layout(push_constant) uniform PushConstants {
  vec2 resolution;
} fs_pcs;

layout(location = 0) in vec2 v_texcoord;

layout(location = 0) out vec4 fragColor;

const vec3 kLuma = vec3(0.299, 0.587, 0.114);
const float kReduceMul = 1.0 / 8.0;
const float kReduceMin = 1.0 / 128.0;
const float kSpanMax = 8.0;

void main() {
  vec2 r = 1.0 / fs_pcs.resolution;
  float lumaM = dot(texture(texture0, v_texcoord).rgb, kLuma);
  float lumaNW = dot(texture(texture0, v_texcoord + vec2(-1.0, -1.0) * r).rgb, kLuma);
  float lumaNE = dot(texture(texture0, v_texcoord + vec2(1.0, -1.0) * r).rgb, kLuma);
  float lumaSW = dot(texture(texture0, v_texcoord + vec2(-1.0, 1.0) * r).rgb, kLuma);
  float lumaSE = dot(texture(texture0, v_texcoord + vec2(1.0, 1.0) * r).rgb, kLuma);
  float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
  float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));

  vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
  float dirReduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * kReduceMul), kReduceMin);
  float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + dirReduce);
  dir = clamp(dir * rcpDirMin, vec2(-kSpanMax), vec2(kSpanMax)) * r;

  vec3 rgbA = 0.5 * (texture(texture0, v_texcoord + dir * (1.0 / 3.0 - 0.5)).rgb +
                     texture(texture0, v_texcoord + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 rgbB = rgbA * 0.5 + 0.25 * (texture(texture0, v_texcoord + dir * -0.5).rgb +
                                   texture(texture0, v_texcoord + dir * 0.5).rgb);
  float lumaB = dot(rgbB, kLuma);
  fragColor = vec4((lumaB < lumaMin || lumaB > lumaMax) ? rgbA : rgbB, 1.0);
}
