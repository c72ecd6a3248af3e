// Video frames on Direct3D 9: luma in an A8 texture, read from alpha; chroma
// (u, v) in an A8L8 texture, u from the luminance (which every colour
// channel shows) and v from alpha; both centred on 0.5; analogue YUV to RGB.
sampler2D texture0;
sampler2D texture1;

float4 ps_main(float2 v_texcoord : TEXCOORD0) : COLOR0
{
    float y = tex2D(texture0, v_texcoord).a;
    float2 uv = tex2D(texture1, v_texcoord).ra - 0.5;
    return float4(y + 1.13983 * uv.y, y - 0.39465 * uv.x - 0.58060 * uv.y, y + 2.03211 * uv.x, 1.0);
}
