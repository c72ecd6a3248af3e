#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif

uniform float time;
uniform vec2 resolution;
uniform vec2 mouse;
uniform vec3 spectrum;

uniform sampler2D prevFrame;
uniform sampler2D prevPass;

varying vec4 v_position;
varying vec3 v_normal;
varying vec2 v_texcoord;

void main(void)
{
    gl_FragColor = texture2D(prevPass, v_texcoord);
}
