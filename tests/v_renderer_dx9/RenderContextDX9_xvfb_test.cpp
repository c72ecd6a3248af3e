/*
 * Drives a Direct3D 9 render context on a recording fake device and checks what reaches that
 * device. A test first adjusts the capabilities in the recorder if it needs to, then calls
 * MakeContext, and for drawing also MakeQuad, which leaves a complete state to draw with. Results
 * are read in three places that have to agree: the text of the recorded calls, the state the fake
 * device ends up in through Fake(), and the context's own record of what it applied or bound.
 * Names such as tex#1 or vs#2 number the device objects of one kind in the order they were
 * created, so the order of binding matters to the expectations. Render targets, displays and index
 * buffers are handed over as plain pointers to locals, so a test has to keep them alive while the
 * context can still use them.
 */
#include "DX9ContextFixture.h"

#include "v/v_App.h"
#include "v/v_RenderTarget.h"
#include "v_renderer_dx9/v_IndexBuffer_DX9.h"
#include "v_renderer_dx9/v_Texture2DArray_DX9.h"
#include "v_renderer_dx9/v_Texture2D_DX9.h"
#include "v_renderer_dx9/v_VertexShader_DX9.h"

#include "qvtest_FakeDisplay.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace d3d9;
using dx9test::ContextFixture;

using RenderContextDX9 = ContextFixture;

// A window on a display of twice the pixel density.
class ScaledDisplay : public qvtest::FakeDisplay {
public:
  // Window coordinates are multiplied by this, so an x of 10 reaches the device as 20.
  float GetContentScale() const override { return 2.0f; }
};

// The display being rendered, for the life of the object.
class Rendering {
public:
  // Keeps only a plain pointer in a global, so the display has to be declared before this object
  // and destroyed after it.
  explicit Rendering(v::Display *display) { v::RenderingDisplay = display; }
  // Resets to null, not to the previous display, so nesting two of these would leave the outer one
  // without effect. Being a destructor, it also runs when a failed ASSERT leaves the test early.
  ~Rendering() { v::RenderingDisplay = nullptr; }
};

TEST_F(RenderContextDX9, InitPublishesTheDeviceAndPutsItIntoTheInitialState) {
  // Three units, so that the loop below covers the initialised ones and unit 3 can show that
  // nothing past the count was touched.
  recorder.caps.MaxSimultaneousTextures = 3;
  MakeContext();
  // Pointers are published as integers in the property map, hence the cast before comparing.
  const auto d3dDevice = reinterpret_cast<std::intptr_t>(recorder.GetDevice());
  EXPECT_EQ(context->GetProperties().GetPointer("device", 0), d3dDevice);
  EXPECT_EQ(device->GetProperties().GetPointer("device", 0), d3dDevice);
  EXPECT_EQ(context->GetProperties().GetPointer("window", 0),
            reinterpret_cast<std::intptr_t>(context->GetNativeContext().GetWindow()));
  EXPECT_EQ(v::RenderContext::GetCurrent(), context.get());
  EXPECT_THAT(device->GetContexts(), ElementsAre(context.get()));

  // The whole map is compared, so a state that is set in addition fails the test just as a missing
  // one does. Float states travel as their bit pattern in a DWORD: 2.0f is 0x40000000, while 0.0f
  // is plain 0.
  const std::map<DWORD, DWORD> expected = {
      {D3DRS_ZENABLE, 0},
      {D3DRS_ZWRITEENABLE, 0},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_CULLMODE, D3DCULL_NONE},
      {D3DRS_ZFUNC, D3DCMP_LESS},
      {D3DRS_ALPHABLENDENABLE, 0},
      {D3DRS_LIGHTING, 0},
      {D3DRS_POINTSIZE, FloatToDWORD(2.0f)},
      {D3DRS_COLORWRITEENABLE, 0xF}, // the device's own default, not set
      {D3DRS_SCISSORTESTENABLE, 0},
      {D3DRS_SLOPESCALEDEPTHBIAS, 0},
      {D3DRS_DEPTHBIAS, 0},
      {D3DRS_SEPARATEALPHABLENDENABLE, 1},
      {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
      {D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA},
  };
  EXPECT_EQ(Fake().renderStates, expected);
  for (int unit = 0; unit < 3; ++unit) {
    EXPECT_EQ(Fake().samplerStates[unit],
              (std::map<DWORD, DWORD>{{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                      {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
                                      {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
                                      {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}}));
    // The words of a record are minification, magnification, address U and address V, then a fifth
    // that has no sampler state here. Four ones therefore stand for linear, linear, clamp, clamp.
    EXPECT_THAT(context->GetSamplerRecord(unit), ElementsAre(1, 1, 1, 1, 0));
  }
  EXPECT_EQ(Fake().samplerStates[3].at(D3DSAMP_MINFILTER), D3DTEXF_POINT); // beyond the units
  EXPECT_EQ(context->GetAppliedViewport(), (v::RenderContext::Viewport{0, 0, 1024, 768}));
}

TEST_F(RenderContextDX9, RenderStateTranslation) {
  MakeContext();
  v::RenderState s;
  // Every field is given a value whose Direct3D number differs from its neighbours, so a swapped
  // pair of factors shows up: DST_COLOR is 9, ONE_MINUS_SRC_COLOR 4, SRC_ALPHA_SATURATE 11 and
  // DST_ALPHA 7.
  s.blend.enabled = true;
  s.blend.srcColor = v::SrcBlendFactor::DST_COLOR;
  s.blend.dstColor = v::DstBlendFactor::ONE_MINUS_SRC_COLOR;
  s.blend.srcAlpha = v::SrcBlendFactor::SRC_ALPHA_SATURATE;
  s.blend.dstAlpha = v::DstBlendFactor::DST_ALPHA;
  s.depthTest = true;
  s.depthFunc = v::CompareFunc::GREATER_EQUAL;
  // Red is bit 0 and alpha bit 3, so this mask becomes 1 + 8 = 9.
  s.colorWrite = {true, false, false, true};
  s.polygonOffset = true;
  // The factor goes to the slope-scaled bias and the units to the constant bias; the expected
  // calls below send 1.5 and 2 accordingly.
  s.polygonOffsetFactor = 1.5f;
  s.polygonOffsetUnits = 2.0f;
  s.depthWrite = true;
  context->ApplyRenderState(s);
  // ElementsAre fixes the order and the number of calls too, so a new render state in
  // ApplyRenderState needs its line here.
  EXPECT_THAT(recorder.Calls(),
              ElementsAre("device#1.SetRenderState(D3DRS_ALPHABLENDENABLE, 1)",
                          "device#1.SetRenderState(D3DRS_SRCBLEND, 9)",
                          "device#1.SetRenderState(D3DRS_DESTBLEND, 4)",
                          "device#1.SetRenderState(D3DRS_SRCBLENDALPHA, 11)",
                          "device#1.SetRenderState(D3DRS_DESTBLENDALPHA, 7)",
                          "device#1.SetRenderState(D3DRS_ZENABLE, 1)",
                          "device#1.SetRenderState(D3DRS_ZFUNC, 7)",
                          "device#1.SetRenderState(D3DRS_CULLMODE, 1)",
                          "device#1.SetRenderState(D3DRS_SCISSORTESTENABLE, 0)",
                          "device#1.SetRenderState(D3DRS_DEPTHBIAS, 2f)",
                          "device#1.SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 1.5f)",
                          "device#1.SetRenderState(D3DRS_COLORWRITEENABLE, 9)",
                          "device#1.SetRenderState(D3DRS_ZWRITEENABLE, 1)"));

  // Blending and depth test off: their factors and function are neither
  // set nor recorded.
  v::RenderState off;
  // Without this the calls of the first state would still be counted.
  recorder.ClearCalls();
  context->ApplyRenderState(off);
  EXPECT_EQ(recorder.Count("BLEND,"), 0u);
  EXPECT_EQ(recorder.Count("BLENDALPHA"), 0u);
  EXPECT_EQ(recorder.Count("ZFUNC"), 0u);
  EXPECT_EQ(Fake().renderStates.at(D3DRS_SRCBLEND), D3DBLEND_DESTCOLOR);
  // The record keeps the factor that the device really holds, although the state applied last has
  // blending off; only the enabled flag next to it changes.
  EXPECT_EQ(context->GetAppliedState().blend.srcColor, v::SrcBlendFactor::DST_COLOR);
  EXPECT_FALSE(context->GetAppliedState().blend.enabled);
  EXPECT_EQ(Fake().renderStates.at(D3DRS_ZFUNC), D3DCMP_GREATEREQUAL);
  // Polygon offset differs from blending here: switching it off writes a zero bias over the
  // earlier 2.0f, since Direct3D 9 has no separate switch that would make it ignore the value.
  EXPECT_EQ(Fake().renderStates.at(D3DRS_DEPTHBIAS), 0u);
}

TEST_F(RenderContextDX9, CullAndCompareTables) {
  MakeContext();
  struct Cull {
    bool enabled;
    bool ccw;
    DWORD mode;
  };
  // With culling off the winding is irrelevant. With it on, the mode names the faces to be
  // dropped, so counter-clockwise front faces mean D3DCULL_CW.
  for (const Cull &c : {Cull{false, true, D3DCULL_NONE}, Cull{false, false, D3DCULL_NONE},
                        Cull{true, true, D3DCULL_CW}, Cull{true, false, D3DCULL_CCW}}) {
    v::RenderState s;
    s.cull = {c.enabled, c.ccw};
    context->ApplyRenderState(s);
    EXPECT_EQ(Fake().renderStates.at(D3DRS_CULLMODE), c.mode) << c.enabled << c.ccw;
  }
  // Indexed by the numeric value of v::CompareFunc, so reordering that enum breaks the table.
  // Value 1 gives 8 (always) and value 5 gives 7 (greater or equal).
  const DWORD compare[] = {1, 8, 2, 4, 3, 7, 5, 6};
  for (int func = 0; func < 8; ++func) {
    v::RenderState s;
    // The function is sent only while the depth test is on; otherwise the loop would read a stale
    // value.
    s.depthTest = true;
    s.depthFunc = static_cast<v::CompareFunc>(func);
    context->ApplyRenderState(s);
    EXPECT_EQ(Fake().renderStates.at(D3DRS_ZFUNC), compare[func]) << func;
  }
  // Also indexed by enum value. The source factors 2 and 3 are the destination colour pair (9,
  // 10), where the destination table has the source colour pair (3, 4).
  const DWORD src[] = {1, 2, 9, 10, 5, 6, 7, 8, 11};
  const DWORD dst[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // There are nine source factors but eight destination factors, so the last round wraps: f = 8
  // pairs source 11 with destination entry 0.
  for (int f = 0; f < 9; ++f) {
    v::RenderState s;
    s.blend.enabled = true;
    s.blend.srcColor = static_cast<v::SrcBlendFactor>(f);
    s.blend.dstColor = static_cast<v::DstBlendFactor>(f % 8);
    context->ApplyRenderState(s);
    EXPECT_EQ(Fake().renderStates.at(D3DRS_SRCBLEND), src[f]) << f;
    EXPECT_EQ(Fake().renderStates.at(D3DRS_DESTBLEND), dst[f % 8]) << f;
  }
}

TEST_F(RenderContextDX9, ScissorAndViewportAreScaledForTheWindowOnlyAndNotFlipped) {
  MakeContext();
  // Given as x, y, width and height, while the device takes left, top, right and bottom: 10 + 100
  // = 110 and 20 + 50 = 70.
  v::ScissorState scissor{true, 10, 20, 100, 50};
  context->ApplyScissor(scissor);
  EXPECT_EQ(recorder.Calls().back(), "device#1.SetScissorRect({10, 20, 110, 70})");

  ScaledDisplay display;
  Rendering rendering(&display);
  context->ApplyScissor(scissor);
  // Scaling applies to the edges as a whole: (10 + 100) * 2 = 220 and (20 + 50) * 2 = 140.
  EXPECT_EQ(recorder.Calls().back(), "device#1.SetScissorRect({20, 40, 220, 140})");
  context->viewport = {5, 6, 300, 200};
  context->ApplyViewport();
  EXPECT_EQ(recorder.Calls().back(), "device#1.SetViewport({10, 12, 600, 400, 0, 1})");
  // The record holds the viewport as the caller gave it, not the doubled one sent to the device.
  EXPECT_EQ(context->GetAppliedViewport(), (v::RenderContext::Viewport{5, 6, 300, 200}));

  // A render target is not scaled.
  v::RenderTarget target;
  // The display with scale 2 is still active, so the unscaled numbers below come from the bound
  // target alone.
  context->renderTarget = &target;
  context->ApplyScissor(scissor);
  EXPECT_EQ(recorder.Calls().back(), "device#1.SetScissorRect({10, 20, 110, 70})");
  context->ApplyViewport();
  EXPECT_EQ(recorder.Calls().back(), "device#1.SetViewport({5, 6, 300, 200, 0, 1})");
  // The target is a local and the context belongs to the fixture, so the pointer is taken back
  // before the target is destroyed.
  context->renderTarget = nullptr;

  // Off: only the switch.
  recorder.ClearCalls();
  context->ApplyScissor(v::ScissorState{});
  EXPECT_THAT(recorder.Calls(), ElementsAre("device#1.SetRenderState(D3DRS_SCISSORTESTENABLE, 0)"));
}

class RenderTargetsDX9 : public ContextFixture {
protected:
  // A render-target resource of 8 × 4 pixels.
  static std::unique_ptr<v::TextureResource>
  Target(v::TextureFormat format = v::TextureFormat::RGBA8) {
    // The tests wrap the raw pointer in a v::Texture2D, so the returned owner has to be kept in a
    // variable that outlives the wrapper.
    return std::make_unique<v::TextureResource>("rt", format, 8, 4, 4, false, 1, false, 0, false);
  }
};

TEST_F(RenderTargetsDX9, AttachmentsPackFromTargetZeroAndTheRestAreNone) {
  MakeContext();
  auto colour1 = Target();
  auto colour3 = Target();
  auto depth = Target(v::TextureFormat::D24S8);
  v::Texture2D t1(colour1.get()), t3(colour3.get()), td(depth.get());
  v::RenderTarget target;
  // Attachments 1 and 3 with gaps before them: they have to land in device slots 0 and 1.
  target.SetColorAttachment(1, &t1, true);
  target.SetColorAttachment(3, &t3, true);
  target.SetDepthAttachment(&td);
  context->renderTarget = &target;
  context->ApplyRenderTargets();
  // The device textures are made while the targets are applied, colours first and depth last,
  // which gives tex#1, tex#2 and tex#3.
  auto *level1 = recorder.FindAs<d3d9rec::Texture>("tex#1")->level0;
  auto *level3 = recorder.FindAs<d3d9rec::Texture>("tex#2")->level0;
  EXPECT_EQ(Fake().renderTargets[0], level1);
  EXPECT_EQ(Fake().renderTargets[1], level3);
  EXPECT_EQ(Fake().renderTargets[2], nullptr);
  EXPECT_EQ(Fake().renderTargets[3], nullptr);
  EXPECT_EQ(Fake().depthStencil, recorder.FindAs<d3d9rec::Texture>("tex#3")->level0);
  // Binding a target also resets the viewport to the target's size, here 8 by 4, and returning to
  // the window restores 1024 by 768.
  EXPECT_EQ(context->GetAppliedViewport(), (v::RenderContext::Viewport{0, 0, 8, 4}));
  // Every surface reference taken was given back.
  EXPECT_EQ(level1->Refs(), 0);
  EXPECT_EQ(level3->Refs(), 0);

  // Back to the window: its back buffer, no depth-stencil surface.
  context->renderTarget = nullptr;
  context->ApplyRenderTargets();
  EXPECT_EQ(Fake().renderTargets[0], context->GetNativeContext().GetBackBuffer());
  EXPECT_EQ(Fake().renderTargets[1], nullptr);
  EXPECT_EQ(Fake().depthStencil, nullptr);
  EXPECT_EQ(context->GetAppliedViewport(), (v::RenderContext::Viewport{0, 0, 1024, 768}));
}

TEST_F(RenderTargetsDX9, OneTargetSlotLooksOnlyAtAttachmentZero) {
  // Set before MakeContext, as in the other tests that change a capability.
  recorder.caps.NumSimultaneousRTs = 1;
  MakeContext();
  auto colour0 = Target();
  auto colour1 = Target();
  v::Texture2D t0(colour0.get()), t1(colour1.get());
  v::RenderTarget target;
  target.SetColorAttachment(0, &t0, true);
  target.SetColorAttachment(1, &t1, true);
  context->renderTarget = &target;
  context->ApplyRenderTargets();
  // The second attachment is not merely left unbound: no device texture is created for it, and no
  // second slot is cleared.
  EXPECT_EQ(recorder.Count("CreateTexture"), 1u);
  EXPECT_EQ(recorder.Count("SetRenderTarget"), 1u);
  context->renderTarget = nullptr;
}

TEST_F(RenderTargetsDX9, AnAttachmentWithoutItsTextureBindsNothing) {
  MakeContext();
  auto colour0 = Target();
  auto colour1 = Target();
  v::Texture2D t0(colour0.get()), t1(colour1.get());
  v::RenderTarget target;
  target.SetColorAttachment(0, &t0, true);
  target.SetColorAttachment(1, &t1, true);
  // Reuses the first texture with the draw flag off, so a slot filled from this attachment would
  // show up as a second target below.
  target.SetColorAttachment(2, &t0, false); // attached, not drawn
  // Hits attachment 0, the first to be created. Attachment 1 then becomes tex#1, since the failed
  // call uses up no number, and moves into slot 0.
  recorder.FailNext("CreateTexture");
  context->renderTarget = &target;
  context->ApplyRenderTargets();
  EXPECT_EQ(Fake().renderTargets[0], recorder.FindAs<d3d9rec::Texture>("tex#1")->level0);
  EXPECT_EQ(Fake().renderTargets[1], nullptr);
  EXPECT_TRUE(log.Contains("v.dx9.PdrTexture2D: CreateTexture failed!"));
  context->renderTarget = nullptr;
}

TEST_F(RenderContextDX9, TexturesBindWithTheirSamplerWordsAndUnitsBeyondTheCountAreIgnored) {
  recorder.caps.MaxSimultaneousTextures = 4;
  MakeContext();
  v::dx9::PdrTexture2DArray array(*device);
  // The first four words become the sampler states; the 7 in the fifth is neither sent nor
  // recorded, as the 0 at the end of the record shows.
  array.sampler = {0, 0, 0, 1, 7};
  // This array has no device texture, so null is what gets bound, yet its sampler words are sent
  // and the context still records the object itself.
  context->BindTexture(2, &array);
  EXPECT_THAT(recorder.Calls(), ElementsAre("device#1.SetTexture(2, null)",
                                            "device#1.SetSamplerState(2, D3DSAMP_MINFILTER, 1)",
                                            "device#1.SetSamplerState(2, D3DSAMP_MAGFILTER, 1)",
                                            "device#1.SetSamplerState(2, D3DSAMP_ADDRESSU, 1)",
                                            "device#1.SetSamplerState(2, D3DSAMP_ADDRESSV, 3)"));
  EXPECT_THAT(context->GetSamplerRecord(2), ElementsAre(0, 0, 0, 1, 0));
  EXPECT_EQ(context->GetBoundTexture(2), &array);
  // Minification: texel filter first.
  const DWORD min[] = {1, 2, 1, 1, 2, 2};
  for (int word = 0; word < 6; ++word) {
    array.sampler[0] = word;
    context->BindTexture(0, &array);
    EXPECT_EQ(Fake().samplerStates[0].at(D3DSAMP_MINFILTER), min[word]) << word;
  }

  recorder.ClearCalls();
  // Four units are numbered 0 to 3, so 4 is the first one out of range.
  context->BindTexture(4, &array);
  EXPECT_THAT(recorder.Calls(), IsEmpty());
  EXPECT_TRUE(log.Contains("BindTexture: sampler 4 beyond the 4 units ignored"));
  context->BindTexture(2, nullptr);
  EXPECT_EQ(recorder.Calls().back(), "device#1.SetTexture(2, null)");
  EXPECT_EQ(context->GetBoundTexture(2), nullptr);
}

// --- drawing ---------------------------------------------------------------------------

TEST_F(RenderContextDX9, PrimitiveCountsFollowTheTable) {
  MakeContext();
  MakeQuad();
  // Without an index buffer a draw goes through DrawPrimitive, whose count is in primitives and
  // not in vertices.
  state.indexBuffer = nullptr;
  struct Case {
    v::PrimitiveType type;
    const char *call;
  };
  // Seven vertices separate the formulas and show the rounding: 7 / 2 = 3 lines, 7 - 1 = 6 strip
  // segments, 7 / 3 = 2 triangles, 7 - 2 = 5 for strips and fans. Patches have no Direct3D 9 type,
  // so the count passes unchanged with type 0 and the device refuses the call.
  const Case cases[] = {
      {v::PrimitiveType::POINTS, "DrawPrimitive(POINTLIST, 1, 7)"},
      {v::PrimitiveType::LINES, "DrawPrimitive(LINELIST, 1, 3)"},
      {v::PrimitiveType::LINE_STRIP, "DrawPrimitive(LINESTRIP, 1, 6)"},
      {v::PrimitiveType::TRIANGLES, "DrawPrimitive(TRIANGLELIST, 1, 2)"},
      {v::PrimitiveType::TRIANGLE_STRIP, "DrawPrimitive(TRIANGLESTRIP, 1, 5)"},
      {v::PrimitiveType::TRIANGLE_FAN, "DrawPrimitive(TRIANGLEFAN, 1, 5)"},
      {v::PrimitiveType::PATCHES, "DrawPrimitive(primitive(0), 1, 7) -> D3DERR_INVALIDCALL"},
  };
  for (const Case &c : cases) {
    recorder.ClearCalls();
    context->Draw(c.type, 1, 7, state, 1);
    EXPECT_EQ(recorder.Calls().back(), std::string("device#1.") + c.call);
  }
  // Too few elements for one primitive: none, not a wrapped count.
  context->Draw(v::PrimitiveType::LINE_STRIP, 0, 0, state, 1);
  // An unsigned 0 - 1 would otherwise ask for over four billion lines.
  EXPECT_EQ(recorder.Calls().back(), "device#1.DrawPrimitive(LINESTRIP, 0, 0)");
}

TEST_F(RenderContextDX9, IndexedDrawTakesTheVertexCountOfStreamZero) {
  MakeContext();
  MakeQuad();
  context->Draw(v::PrimitiveType::TRIANGLES, 3, 6, state, 4);
  // After the type come base vertex 0, lowest index 0, 4 vertices, start index 3 and 6 / 3 = 2
  // triangles.
  EXPECT_EQ(recorder.Calls().back(), "device#1.DrawIndexedPrimitive(TRIANGLELIST, 0, 0, 4, 3, 2)");
  EXPECT_EQ(Fake().indices, recorder.Find("ib#1"));
  EXPECT_EQ(Fake().streams[0].buffer, recorder.Find("vb#1"));
  EXPECT_EQ(Fake().streams[0].stride, 16u);
  EXPECT_EQ(Fake().streams[1].buffer, nullptr);
  // The counter takes the 6 elements of the call as they are; the last argument of 4 does not
  // multiply them to 24.
  EXPECT_EQ(context->GetElementsThisFrame(), 6u);
  EXPECT_EQ(context->GetCallsThisFrame(), 1u);

  // An index buffer of no elements: drawn without indices.
  v::IndexBuffer empty(0, 2, v::Buffer::STATIC, 1);
  // Points to a local, so the state must not be drawn with after this test body.
  state.indexBuffer = &empty;
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 3, state, 1);
  EXPECT_EQ(recorder.Calls().back(), "device#1.DrawPrimitive(TRIANGLELIST, 0, 1)");
  EXPECT_EQ(Fake().indices, nullptr);
  EXPECT_EQ(context->GetCurrentIndexBuffer(), nullptr);
}

TEST_F(RenderContextDX9, DrawBindsShadersDeclarationAndSendsEveryParameter) {
  MakeContext();
  MakeQuad();
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  EXPECT_EQ(Fake().vertexShader, recorder.Find("vs#1"));
  EXPECT_EQ(Fake().pixelShader, recorder.Find("ps#1"));
  EXPECT_EQ(Fake().declaration, recorder.Find("decl#1"));
  EXPECT_EQ(Fake().textures[2], recorder.Find("tex#1"));
  EXPECT_EQ(Fake().samplerStates[2].at(D3DSAMP_ADDRESSU), D3DTADDRESS_WRAP);
  EXPECT_EQ(Fake().samplerStates[2].at(D3DSAMP_MAGFILTER), D3DTEXF_POINT);
  EXPECT_EQ(Fake().vertexF[0], 1.0f);
  // A register holds four floats, so index 5 is the second component of register 1, the next
  // diagonal element of the matrix.
  EXPECT_EQ(Fake().vertexF[5], 1.0f);
  // Register 1, second component: the 0.5 of the colour that the call below sends as a whole.
  EXPECT_EQ(Fake().pixelF[4 + 1], 0.5f);
  // Every non-texture parameter is staged and sent at every draw.
  recorder.ClearCalls();
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  EXPECT_EQ(recorder.Count("SetVertexShaderConstantF(0, "), 1u);
  EXPECT_EQ(recorder.Count("SetPixelShaderConstantF(1, [ 1 0.5 0.25 1 ], 1)"), 1u);
  EXPECT_EQ(recorder.CompileCalls().size(), 2u);
  // Its table has no gl_HalfPixel: no other constant is sent.
  EXPECT_EQ(recorder.Count("SetVertexShaderConstantF("), 1u);
}

// A stage translated from GLSL reads the half pixel of the viewport from
// gl_HalfPixel, which no parameter declares; the context sends it, scaled as
// the viewport is, at every draw. A stage without it gets nothing.
TEST_F(RenderContextDX9, HalfPixelReachesStagesThatAskForIt) {
  MakeContext();
  MakeQuad();
  d3d9rec::CtabType m4;
  m4.typeClass = 3;
  m4.rows = 4;
  m4.columns = 4;
  d3d9rec::CtabType v4;
  // Each entry gives the first register and the number of registers: u_mvp fills 0 to 3 and
  // gl_HalfPixel sits in 4, so its floats start at index 4 * 4 = 16.
  const auto vs =
      d3d9rec::BuildShader(0xFFFE0300u, {{"u_mvp", 2, 0, 4, m4}, {"gl_HalfPixel", 2, 4, 1, v4}});
  const auto ps = d3d9rec::BuildShader(0xFFFF0300u, {});
  // Has to be in place before the first draw, because that is when the stages are compiled.
  recorder.InstallCompiler(
      [vs, ps](const d3d9rec::CompileCall &call, std::vector<std::uint8_t> &code, std::string &) {
        code = call.target == "vs_3_0" ? vs : ps;
        return d3d9::S_OK;
      });
  context->viewport = {0, 0, 400, 250};
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  EXPECT_EQ(Fake().vertexF[16], 1.0f / 400.0f);
  EXPECT_EQ(Fake().vertexF[17], 1.0f / 250.0f);
  EXPECT_EQ(Fake().vertexF[18], 0.0f);
  recorder.ClearCalls();
  {
    // The block ends the scaling right after the draw. The viewport of 400 by 250 counts as 800 by
    // 500 meanwhile, hence 1 / 800 = 0.00125 and 1 / 500 = 0.002.
    ScaledDisplay display;
    Rendering rendering(&display);
    context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  }
  EXPECT_EQ(
      recorder.CallsContaining("SetVertexShaderConstantF(4, "),
      (std::vector<std::string>{"device#1.SetVertexShaderConstantF(4, [ 0.00125 0.002 0 0 ], 1)"}));
}

TEST_F(RenderContextDX9, SamplerBindingFollowsTheTextureKindAndTheTable) {
  MakeContext();
  MakeQuad();
  // A sampler the pixel shader's table does not name goes to unit 0.
  fragmentStage->AddParameter("texture9", "", v::ShaderParameterType::Sampler, 1);
  // Parameter sets are built from the stage's declarations, so the new sampler needs a new set.
  // The reset destroys the old one, which is why the state is pointed at the new set straight
  // after.
  fragmentParameters.reset(v::Resources::GetInstance().CreateShaderParameters("test.dx9.quad.fs"));
  state.parameters[v::ShaderStage::Fragment] = fragmentParameters.get();
  fragmentParameters->SetTexture("texture9", &texture);
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  EXPECT_EQ(Fake().textures[0], recorder.Find("tex#1"));
  EXPECT_EQ(Fake().textures[2], nullptr); // texture0 has no texture now

  // An array texture leaves its unit as it was.
  v::Texture2DArray array(1, 2, 2, v::TextureFormat::RGBA8);
  fragmentParameters->SetTexture("texture9", &array);
  recorder.ClearCalls();
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  // No call at all: the empty texture0 does not send its null again either.
  EXPECT_EQ(recorder.Count("SetTexture"), 0u);
  EXPECT_EQ(Fake().textures[0], recorder.Find("tex#1"));

  // A vertex stage's sampler is not bound.
  vertexStage->AddParameter("vertexTexture", "", v::ShaderParameterType::Sampler, 1);
  vertexParameters.reset(v::Resources::GetInstance().CreateShaderParameters("test.dx9.quad.vs"));
  vertexParameters->SetTexture("vertexTexture", &texture);
  // The fragment set still holds only the array, so any SetTexture call now could come only from
  // the vertex stage.
  state.parameters[v::ShaderStage::Vertex] = vertexParameters.get();
  recorder.ClearCalls();
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  EXPECT_EQ(recorder.Count("SetTexture"), 0u);
}

TEST_F(RenderContextDX9, DrawWithoutFormatOrShadersIsSkipped) {
  MakeContext();
  MakeQuad();
  struct Case {
    const char *what;
    bool format;
    bool vertex;
    bool fragment;
  };
  for (const Case &c :
       {Case{"no format", false, true, true}, Case{"no vertex stage", true, false, true},
        Case{"no fragment stage", true, true, false}}) {
    SCOPED_TRACE(c.what);
    // A copy, so that the part removed in one case is present again in the next.
    v::RenderState s = state;
    if (!c.format)
      s.vertexFormat = nullptr;
    if (!c.vertex)
      s.parameters[v::ShaderStage::Vertex] = nullptr;
    if (!c.fragment)
      s.parameters[v::ShaderStage::Fragment] = nullptr;
    // Cleared in each round, or the message of an earlier case would satisfy the check of a later
    // one.
    log.Clear();
    recorder.ClearCalls();
    context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, s, 1);
    EXPECT_EQ(recorder.Count("Draw"), 0u);
    EXPECT_TRUE(log.Contains("Draw skipped"));
  }
  // Two vertex stages: the "fragment" one is not a fragment shader.
  v::RenderState swapped = state;
  swapped.parameters[v::ShaderStage::Fragment] = vertexParameters.get();
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, swapped, 1);
  // The recorder was not cleared since the last case, but that case ended with no draw recorded,
  // so the count still speaks for this call alone.
  EXPECT_EQ(recorder.Count("Draw"), 0u);
}

// --- clears ----------------------------------------------------------------------------

TEST_F(RenderContextDX9, ClearPacksTheColourAndClearsWhatTheTargetHas) {
  // Asks for a window with a depth buffer; without one the first case would lose its depth and
  // stencil bits.
  MakeContext(v::VarMap{{"depth", 24}});
  struct Case {
    const char *what;
    std::array<float, 4> color;
    std::uint32_t flags;
    bool target;
    const char *call;
  };
  // The colour is packed as alpha, red, green, blue with each channel clamped to 0..1 and its
  // fraction cut off: 0.5 * 255 = 127.5 becomes 0x7f. Flags 1, 2 and 4 are colour, depth and
  // stencil, so a target with colour alone reduces 7 to 1.
  const Case cases[] = {
      {"window, all three", {1, 0.5f, 0, 1}, 7, false, "Clear(0, null, 0x7, 0xffff7f00, 1, 3)"},
      {"clamped channels",
       {1.5f, -0.25f, 0.5f, 2},
       1,
       false,
       "Clear(0, null, 0x1, 0xffff007f, 1, 3)"},
      {"target without depth: colour only",
       {0, 0, 1, 0.5f},
       7,
       true,
       "Clear(0, null, 0x1, 0x7f0000ff, 1, 3)"},
  };
  auto colour = std::make_unique<v::TextureResource>("rt", v::TextureFormat::RGBA8, 8, 4, 4, false,
                                                     1, false, 0, false);
  v::Texture2D attachment(colour.get());
  v::RenderTarget target;
  target.SetColorAttachment(0, &attachment, true);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    v::ClearState clear;
    clear.color = c.color;
    clear.flags = c.flags;
    clear.stencil = 3;
    // Clear binds the target itself, so switching the pointer is enough and ApplyRenderTargets is
    // not called here.
    context->renderTarget = c.target ? &target : nullptr;
    recorder.ClearCalls();
    context->Clear(clear);
    EXPECT_EQ(recorder.Calls().back(), std::string("device#1.") + c.call);
  }
  context->renderTarget = nullptr;
  // The pixels of the target hold the colour.
  const std::uint8_t bgra[4] = {0xff, 0, 0, 0x7f};
  EXPECT_EQ(std::memcmp(recorder.FindAs<d3d9rec::Texture>("tex#1")->level0->Pixel(7, 3), bgra, 4),
            0);
}

TEST_F(RenderContextDX9, ClearOfAWindowWithoutDepthStencilClearsColourOnly) {
  MakeContext();
  v::ClearState clear;
  clear.flags = 7;
  clear.colorWrite = {false, true, true, false};
  clear.depthWrite = false;
  context->Clear(clear);
  EXPECT_THAT(recorder.CallsContaining("Clear("), ElementsAre(HasSubstr("Clear(0, null, 0x1, ")));
  // The masks stay for the next draw.
  EXPECT_EQ(Fake().renderStates.at(D3DRS_COLORWRITEENABLE), 6u);
  EXPECT_EQ(Fake().renderStates.at(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(context->GetAppliedState().colorWrite, (v::ColorWriteMask{false, true, true, false}));
  // A clear counts as one call of the frame, like a draw.
  EXPECT_EQ(context->GetCallsThisFrame(), 1u);
}

// --- frames and loss -------------------------------------------------------------------

TEST_F(RenderContextDX9, SwapAfterALostPresentMarksTheDeviceAndDropsEveryBinding) {
  MakeContext();
  MakeQuad();
  // An ASSERT, since nothing below has a meaning if the frame did not begin.
  ASSERT_TRUE(context->BeginFrame());
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  context->EndFrame();
  // Lost only after the frame has ended, so the present inside SwapBuffers is the first call to
  // notice it.
  recorder.LoseDevice();
  context->SwapBuffers();
  EXPECT_EQ(device->GetDeviceLostCounter(), 1u);
  EXPECT_EQ(context->GetCurrentVertexShader(), nullptr);
  EXPECT_EQ(context->GetCurrentPixelShader(), nullptr);
  EXPECT_EQ(context->GetCurrentVertexFormat(), nullptr);
  EXPECT_EQ(context->GetCurrentIndexBuffer(), nullptr);
  EXPECT_EQ(context->GetBoundTexture(2), nullptr);
  // Checked on the device as well as in the context: forgetting the record alone would leave the
  // device holding its old objects.
  EXPECT_EQ(Fake().vertexShader, nullptr);
  EXPECT_EQ(Fake().pixelShader, nullptr);
  EXPECT_EQ(Fake().declaration, nullptr);
  EXPECT_EQ(Fake().indices, nullptr);
  EXPECT_EQ(Fake().textures[2], nullptr);
  EXPECT_EQ(Fake().streams[0].buffer, nullptr);
  // The next frame begins nothing until the device was reset.
  EXPECT_FALSE(context->BeginFrame());
}

TEST_F(RenderContextDX9, ReleasesTellTheContextsToForgetWhatIsBound) {
  MakeContext();
  MakeQuad();
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  recorder.ClearCalls();
  device->ReleaseShader(vertexStage);
  device->ReleaseTexture(&image);
  device->ReleaseVertexFormat(&format);
  device->ReleaseIndexBuffer(&indices);
  // Each object is unbound before its release. The 0 after Release is the remaining reference
  // count, so nothing else still holds the object.
  EXPECT_THAT(recorder.Calls(),
              ElementsAre("device#1.SetVertexShader(null)", "vs#1.Release() -> 0",
                          "device#1.SetTexture(2, null)", "tex#1.Release() -> 0",
                          "device#1.SetVertexDeclaration(null)", "decl#1.Release() -> 0",
                          "device#1.SetIndices(null)", "ib#1.Release() -> 0"));
  EXPECT_EQ(context->GetCurrentVertexShader(), nullptr);
  // Releasing the vertex stage leaves the pixel shader bound; only what was released is forgotten.
  EXPECT_NE(context->GetCurrentPixelShader(), nullptr);
  // The next draw makes them again.
  context->Draw(v::PrimitiveType::TRIANGLES, 0, 6, state, 1);
  // A new number shows that a second shader was created and bound, not the released one again.
  EXPECT_EQ(Fake().vertexShader, recorder.Find("vs#2"));
}

TEST_F(RenderContextDX9, ContextOutlivingItsDeviceStaysSafe) {
  MakeContext();
  // Destroys the device while the context still exists, the reverse of the order in which one
  // depends on the other.
  device.reset();
  // There is nothing to compare from here on: the test passes if these calls and the destructor
  // return without using the destroyed device.
  context->BindVertexBuffer(&vertices);
  context->SwapBuffers();
  // Destroyed explicitly, so that a crash in the destructor falls within this test and not in the
  // fixture's teardown.
  context.reset();
}

} // namespace
