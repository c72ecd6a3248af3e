/*
 * Checks how the DX9 classes for vertex buffers, index buffers and vertex declarations turn the
 * framework's objects into calls on a Direct3D 9 device. A typical test builds a framework object,
 * hands it with a stub render device to the class under test, and then looks at the recorder's
 * call log, the bytes held by the fake buffer and the framework buffer's modified mark. The
 * declaration tests also call the static BuildElements, which needs no device, to look at single
 * elements. Failures are injected through the recorder, and their messages are looked up in the
 * captured log.
 */
#include "v_renderer_dx9/v_IndexBuffer_DX9.h"
#include "v_renderer_dx9/v_VertexBuffer_DX9.h"
#include "v_renderer_dx9/v_VertexFormat_DX9.h"

#include "v/v_Buffer.h"
#include "v/v_VertexFormat.h"

#include "DX9TestSupport.h"
#include "qvtest_LogCapture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace d3d9;
using v::VertexElementType;
using v::VertexSemantic;

class BuffersDX9 : public ::testing::Test {
protected:
  // The capture is not owned by the fixture, so lines of an earlier test have to be dropped before
  // this one searches for its own.
  void SetUp() override {
    v::GetFrameworkLogger().setLevel(Poco::Message::PRIO_INFORMATION);
    log.Clear();
  }
  // Adds one check to each test here: the recorder must have noted no misuse. A test that provokes
  // a fault on purpose therefore cannot use this fixture.
  void TearDown() override { EXPECT_THAT(recorder.Faults(), IsEmpty()); }

  // Fills the buffer's CPU copy with 1, 2, 3, ... and leaves it modified.
  static std::vector<std::uint8_t> Fill(v::Buffer &buffer, std::uint8_t first = 1) {
    // The values are bytes and wrap after 255. Fills with different start values differ at each
    // position: 48 bytes from 1 run to 48, from 100 they run to 147.
    std::vector<std::uint8_t> bytes(buffer.GetSize());
    std::iota(bytes.begin(), bytes.end(), first);
    std::memcpy(buffer.Lock(v::Buffer::WRITE), bytes.data(), bytes.size());
    buffer.Unlock();
    return bytes;
  }

  // The order of these members matters: the device is made by the recorder, and the stub publishes
  // the address of that device.
  d3d9rec::Recorder recorder;
  d3d9rec::Device *device = dx9test::MakeDevice(recorder);
  dx9test::DeviceStub stub{device};
  qvtest::LogCapture &log = qvtest::LogCapture::Get();
};

// The length is count times index size, so 6 indices of 2 bytes give 12. STATIC gives usage 0x8
// (write only) and DYNAMIC 0x200 (dynamic). In this table size 2 selects INDEX16, while sizes 4
// and 1 both give INDEX32.
TEST_F(BuffersDX9, IndexBufferFormatAndUsageFollowTheFrameworkBuffer) {
  struct Case {
    int indexSize;
    int usage;
    const char *line;
  };
  const Case cases[] = {
      {2, v::Buffer::STATIC, "device#1.CreateIndexBuffer(12, 0x8, INDEX16, DEFAULT, null) -> ib#1"},
      {4, v::Buffer::STATIC, "device#1.CreateIndexBuffer(24, 0x8, INDEX32, DEFAULT, null) -> ib#2"},
      {2, v::Buffer::DYNAMIC,
       "device#1.CreateIndexBuffer(12, 0x200, INDEX16, DEFAULT, null) -> ib#3"},
      {1, v::Buffer::STATIC, "device#1.CreateIndexBuffer(6, 0x8, INDEX32, DEFAULT, null) -> ib#4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    v::IndexBuffer buffer(6, c.indexSize, c.usage, 1);
    const std::vector<std::uint8_t> bytes = Fill(buffer);
    // Cleared just before the construction, so that the list below holds the calls of one case
    // only. The object numbers go on counting, which is why the cases expect ib#1 to ib#4 although
    // each buffer is gone before the next is made.
    recorder.ClearCalls();
    v::dx9::PdrIndexBuffer native(stub, buffer);
    ASSERT_NE(native.GetNative(), nullptr);
    // The device is the recorder's, so the interface pointer really is its own buffer type, which
    // exposes the name and the stored bytes.
    const auto *made = static_cast<d3d9rec::IndexBuffer *>(native.GetNative());
    EXPECT_THAT(recorder.Calls(), ElementsAre(c.line, made->Name() + ".Lock(0, 0, 0x2000)",
                                              made->Name() + ".Unlock()"));
    EXPECT_EQ(made->bytes, bytes);
    // The constructor has already uploaded the copy and taken the mark away.
    EXPECT_FALSE(buffer.IsModified());
  }
}

TEST_F(BuffersDX9, VertexBufferIsFilledAtCreationAndUpdatedOnlyWhenModified) {
  // Four vertices of 12 bytes make the 48 bytes that both the creation call and GetLength must
  // show.
  v::VertexBuffer buffer(4, 12, v::Buffer::DYNAMIC, 1);
  Fill(buffer);
  v::dx9::PdrVertexBuffer native(stub, buffer);
  const auto *made = static_cast<d3d9rec::VertexBuffer *>(native.GetNative());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(recorder.Count("CreateVertexBuffer(48, 0x200, 0, DEFAULT, null) -> vb#1"), 1u);
  EXPECT_EQ(native.GetLength(), 48u);

  recorder.ClearCalls();
  native.Update(buffer); // clean: not a single call
  EXPECT_THAT(recorder.Calls(), IsEmpty());

  // Starting at 100 makes each byte differ from the first fill, so the comparison below can only
  // hold if the second upload took place.
  const std::vector<std::uint8_t> second = Fill(buffer, 100);
  native.Update(buffer);
  // The whole buffer is locked (offset 0, size 0) with the discard flag 0x2000, even though
  // nothing is created again.
  EXPECT_THAT(recorder.Calls(), ElementsAre("vb#1.Lock(0, 0, 0x2000)", "vb#1.Unlock()"));
  EXPECT_EQ(made->bytes, second);
  EXPECT_FALSE(buffer.IsModified());
}

// The copy is left as it was and the mark stays, so the next update tries
// again.
TEST_F(BuffersDX9, FailedLockKeepsTheBufferMarkedForTheNextUpdate) {
  v::VertexBuffer buffer(2, 8, v::Buffer::STATIC, 1);
  Fill(buffer);
  v::dx9::PdrVertexBuffer native(stub, buffer);
  const auto *made = static_cast<d3d9rec::VertexBuffer *>(native.GetNative());
  // The constructor has uploaded the first fill and cleared the mark; this fill sets it again, so
  // the next Update has work to do.
  const std::vector<std::uint8_t> second = Fill(buffer, 50);
  // The injected failure is used up by one call: the first Update meets it and the second locks
  // normally.
  recorder.FailNext("Lock");
  native.Update(buffer);
  EXPECT_TRUE(buffer.IsModified());
  // The native buffer was filled with 1 to 16 and the new content is 50 to 65, so equality here
  // would mean that data got through in spite of the failed lock.
  EXPECT_NE(made->bytes, second);
  native.Update(buffer);
  EXPECT_FALSE(buffer.IsModified());
  EXPECT_EQ(made->bytes, second);
}

TEST_F(BuffersDX9, CreationFailureIsLoggedAndKeepsTheBufferMarked) {
  struct Case {
    const char *method;
    const char *line;
  };
  for (const Case &c :
       {Case{"CreateVertexBuffer", "v.dx9.PdrVertexBuffer: CreateVertexBuffer failed!"},
        Case{"CreateIndexBuffer", "v.dx9.PdrIndexBuffer: CreateIndexBuffer failed!"}}) {
    SCOPED_TRACE(c.method);
    log.Clear();
    // Armed before the native object exists, because creation happens in its constructor. The
    // ClearCalls below empties the log but leaves this failure pending.
    recorder.FailNext(c.method, D3DERR_OUTOFVIDEOMEMORY);
    v::VertexBuffer vertices(3, 4, v::Buffer::STATIC, 1);
    v::IndexBuffer indices(3, 2, v::Buffer::STATIC, 1);
    const bool vertex = std::string(c.method) == "CreateVertexBuffer";
    // The cast gives both arms of the conditional the common base type, so the checks at the end
    // serve either kind of buffer.
    v::Buffer &buffer = vertex ? static_cast<v::Buffer &>(vertices) : indices;
    recorder.ClearCalls();
    if (vertex) {
      v::dx9::PdrVertexBuffer native(stub, vertices);
      EXPECT_EQ(native.GetNative(), nullptr);
      native.Update(vertices); // nothing to upload into
    } else {
      v::dx9::PdrIndexBuffer native(stub, indices);
      EXPECT_EQ(native.GetNative(), nullptr);
      native.Update(indices);
    }
    // Neither buffer was filled in this test, so a new framework buffer counts as modified from
    // the start, and a failed creation must not clear that.
    EXPECT_TRUE(buffer.IsModified());
    // Update has to return on a null native buffer without trying to lock.
    EXPECT_EQ(recorder.Count("Lock"), 0u);
    EXPECT_TRUE(log.Contains(c.line));
  }
}

// Without a device (no render context made yet) nothing can be created.
TEST_F(BuffersDX9, NoDeviceYetIsACreationFailure) {
  // This stub publishes a null device address. The result is the same null buffer and the same log
  // line as when a device refuses the creation.
  dx9test::DeviceStub noDevice(nullptr);
  v::VertexBuffer buffer(1, 4, v::Buffer::STATIC, 1);
  v::dx9::PdrVertexBuffer native(noDevice, buffer);
  EXPECT_EQ(native.GetNative(), nullptr);
  EXPECT_TRUE(log.Contains("v.dx9.PdrVertexBuffer: CreateVertexBuffer failed!"));
}

TEST_F(BuffersDX9, DestroyingReleasesTheNativeBuffer) {
  v::VertexBuffer vertices(1, 4, v::Buffer::STATIC, 1);
  v::IndexBuffer indices(3, 2, v::Buffer::STATIC, 1);
  {
    // The framework buffers outlive this inner scope, so the releases seen after it come from the
    // destructors of the two native objects.
    v::dx9::PdrVertexBuffer vb(stub, vertices);
    v::dx9::PdrIndexBuffer ib(stub, indices);
    EXPECT_THAT(recorder.LiveObjects(), ElementsAre("vb#1", "ib#1"));
  }
  EXPECT_THAT(recorder.LiveObjects(), IsEmpty());
}

// --- vertex declarations ------------------------------------------------------------------

TEST_F(BuffersDX9, ElementTypesFollowTheTableForBothNormalizedFlags) {
  // By element type code: not normalized, normalized.
  const BYTE expected[v::kVertexElementTypeCount][2] = {
      {0, 0},   {1, 1},   {2, 2},   {3, 3},   {17, 17}, {17, 17}, {17, 17},
      {17, 17}, {17, 17}, {17, 17}, {17, 17}, {5, 8},   {17, 17}, {6, 9},
      {17, 17}, {7, 10},  {17, 17}, {17, 11}, {17, 17}, {17, 12},
  };
  // The expected numbers are D3DDECLTYPE values, and 17 is D3DDECLTYPE_UNUSED, given where a type
  // has no counterpart. Code 11 yields 5 (UBYTE4) plain and 8 (UBYTE4N) normalized; code 17 yields
  // 17 plain and 11 (USHORT2N) normalized, so it can be declared in its normalized form only.
  for (int code = 0; code < v::kVertexElementTypeCount; ++code) {
    for (int normalized = 0; normalized < 2; ++normalized) {
      SCOPED_TRACE(testing::Message() << "code " << code << " normalized " << normalized);
      v::VertexFormat format;
      format.AddAttribute("a", static_cast<VertexElementType>(code), VertexSemantic::POSITION, 0,
                          normalized != 0);
      const auto elements = v::dx9::PdrVertexFormat::BuildElements(format);
      // One attribute plus the end marker.
      ASSERT_EQ(elements.size(), 2u);
      EXPECT_EQ(elements[0].Type, expected[code][normalized]);
    }
  }
}

// The logged groups read stream, offset, type, method, usage, usage index. Offsets add up within a
// stream: the position takes 12 bytes, the colour 4 and the texcoord 8, so a_color2 lands at 24,
// and stream 1 starts again at 0. Usage indices do not start again with the stream: a_texcoord2 is
// on stream 1 and still gets index 1.
TEST_F(BuffersDX9, DeclarationNumbersTexcoordsAndColoursEachAmongTheirOwn) {
  v::VertexFormat format;
  format.AddAttribute("a_position", VertexElementType::FLOAT3, VertexSemantic::POSITION);
  format.AddAttribute("a_color", VertexElementType::UBYTE4, VertexSemantic::COLOR, 0, true);
  format.AddAttribute("a_texcoord", VertexElementType::FLOAT2, VertexSemantic::TEXCOORD);
  format.AddAttribute("a_color2", VertexElementType::UBYTE4, VertexSemantic::COLOR, 0, true);
  format.AddAttribute("a_normal", VertexElementType::FLOAT3, VertexSemantic::NORMAL, 1);
  format.AddAttribute("a_texcoord2", VertexElementType::FLOAT2, VertexSemantic::TEXCOORD, 1);
  v::dx9::PdrVertexFormat declaration(stub, format);
  ASSERT_NE(declaration.GetNative(), nullptr);
  EXPECT_THAT(recorder.Calls(),
              ElementsAre("device#1.CreateVertexDeclaration([{0,0,2,0,0,0} {0,12,8,0,10,0} "
                          "{0,16,1,0,5,0} {0,24,8,0,10,1} {1,0,2,0,3,0} {1,12,1,0,5,1}]) -> "
                          "decl#1"));
  // The log line shows the six attributes without the end marker, so the marker is checked on the
  // element list itself.
  const auto elements = v::dx9::PdrVertexFormat::BuildElements(format);
  const D3DVERTEXELEMENT9 &end = elements.back();
  EXPECT_EQ(end.Stream, 0xFF);
  EXPECT_EQ(end.Type, D3DDECLTYPE_UNUSED);
}

TEST_F(BuffersDX9, SemanticsMapToDeclarationUsages) {
  // Indexed by the semantic's value; the entries are D3DDECLUSAGE numbers, for example 0 for
  // POSITION, 5 for TEXCOORD and 10 for COLOR.
  const BYTE expected[] = {0, 3, 6, 7, 5, 10, 2, 1, 8, 4};
  v::VertexFormat format;
  for (int semantic = 0; semantic < 10; ++semantic)
    format.AddAttribute("a", VertexElementType::FLOAT1, static_cast<VertexSemantic>(semantic));
  const auto elements = v::dx9::PdrVertexFormat::BuildElements(format);
  // Ten attributes and the end marker.
  ASSERT_EQ(elements.size(), 11u);
  for (int semantic = 0; semantic < 10; ++semantic)
    EXPECT_EQ(elements[semantic].Usage, expected[semantic]) << "semantic " << semantic;
}

// Direct3D 9 declares at most 17 elements: an 18th is refused like a failed
// creation, not cut off.
TEST_F(BuffersDX9, MoreThanSeventeenAttributesAreRefusedWithTheCreationFailureLine) {
  v::VertexFormat seventeen;
  for (int i = 0; i < 17; ++i)
    seventeen.AddAttribute("a", VertexElementType::FLOAT1, VertexSemantic::TEXCOORD);
  v::dx9::PdrVertexFormat fits(stub, seventeen);
  EXPECT_NE(fits.GetNative(), nullptr);
  EXPECT_FALSE(log.Contains("CreateVertexDeclaration failed!"));

  recorder.ClearCalls();
  // The same format grows to 18 attributes after the first declaration was made from it.
  seventeen.AddAttribute("a", VertexElementType::FLOAT1, VertexSemantic::TEXCOORD);
  v::dx9::PdrVertexFormat refused(stub, seventeen);
  EXPECT_EQ(refused.GetNative(), nullptr);
  // The refusal comes before the device is asked, so not even a failed creation call may appear.
  EXPECT_THAT(recorder.Calls(), IsEmpty());
  EXPECT_TRUE(log.Contains("v.dx9.PdrVertexFormat: CreateVertexDeclaration failed!"));
}

TEST_F(BuffersDX9, DeclarationRefusedByTheDeviceIsLoggedAndNull) {
  v::VertexFormat format;
  format.AddAttribute("a_position", VertexElementType::FLOAT2, VertexSemantic::POSITION);
  // Fails one creation only, so the second declaration from the same format succeeds.
  recorder.FailNext("CreateVertexDeclaration");
  {
    v::dx9::PdrVertexFormat declaration(stub, format);
    EXPECT_EQ(declaration.GetNative(), nullptr);
  }
  EXPECT_TRUE(log.Contains("v.dx9.PdrVertexFormat: CreateVertexDeclaration failed!"));
  v::dx9::PdrVertexFormat second(stub, format);
  EXPECT_NE(second.GetNative(), nullptr);
  // The refused creation left nothing behind and used up no number: the second object is decl#1.
  EXPECT_THAT(recorder.LiveObjects(), ElementsAre("decl#1"));
}

} // namespace
