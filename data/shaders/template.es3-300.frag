#version 300 es
precision highp float;

uniform float time;
uniform vec2 resolution;
uniform vec2 mouse;
uniform vec3 spectrum;

uniform sampler2D texture0;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler2D texture3;
uniform sampler2D prevFrame;
uniform sampler2D prevPass;

in vec4 v_position;
in vec3 v_normal;
in vec2 v_texcoord;

out vec4 fragColor;

void main(void)
{
    vec2 uv = -1. + 2. * v_texcoord;
    fragColor = vec4(
        abs(sin(cos(time + 3. * uv.y) * 2. * uv.x + time)),
        abs(cos(sin(time + 2. * uv.x) * 3. * uv.y + time)),
        spectrum.x * 100.,
        1.0);
}
