#version 320 es
#if __VERSION__ < 320
#extension GL_EXT_shader_io_blocks : require
#endif
precision highp float;

uniform float time;
uniform vec2 resolution;
uniform vec2 mouse;
uniform vec3 spectrum;

uniform sampler2D prevFrame;
uniform sampler2D prevPass;

in VertexData
{
    vec4 v_position;
    vec3 v_normal;
    vec2 v_texcoord;
} inData;

out vec4 fragColor;

void main(void)
{
    fragColor = texture(prevPass, inData.v_texcoord);
}
