#version 400 core

uniform float time;
uniform vec2 resolution;
uniform vec2 mouse;
uniform vec3 spectrum;

uniform mat4 mvp;

layout(triangles, equal_spacing, ccw) in;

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
} outData;

void main(void)
{
    vec3 c = gl_TessCoord;
    outData.v_position = c.x * inData[0].v_position + c.y * inData[1].v_position + c.z * inData[2].v_position;
    outData.v_normal = c.x * inData[0].v_normal + c.y * inData[1].v_normal + c.z * inData[2].v_normal;
    outData.v_texcoord = c.x * inData[0].v_texcoord + c.y * inData[1].v_texcoord + c.z * inData[2].v_texcoord;

    gl_Position = mvp * outData.v_position;
}
