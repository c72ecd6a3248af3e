#version 400 core

uniform float time;
uniform vec2 resolution;
uniform vec2 mouse;
uniform vec3 spectrum;

layout(vertices = 3) out;

in VertexData
{
    vec4 v_position;
    vec3 v_normal;
    vec2 v_texcoord;
} inData[];

out VertexData
{
    vec4 v_position;
    vec3 v_normal;
    vec2 v_texcoord;
} outData[];

void main(void)
{
    outData[gl_InvocationID].v_position = inData[gl_InvocationID].v_position;
    outData[gl_InvocationID].v_normal = inData[gl_InvocationID].v_normal;
    outData[gl_InvocationID].v_texcoord = inData[gl_InvocationID].v_texcoord;

    if (gl_InvocationID == 0)
    {
        gl_TessLevelInner[0] = 1.0;
        gl_TessLevelOuter[0] = 1.0;
        gl_TessLevelOuter[1] = 1.0;
        gl_TessLevelOuter[2] = 1.0;
    }
}
