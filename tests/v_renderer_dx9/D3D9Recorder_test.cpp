// The rules of Direct3D 9 that the recording fake enforces, so that a test
// of the back-end fails where a real device would refuse.

#include "DX9TestSupport.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace d3d9;

// There is no check for faults at teardown, because several tests provoke them on purpose; a test
// that cares about faults compares the list itself. The recorder comes first because the device is
// made from it.
class D3D9Recorder : public ::testing::Test {
protected:
  d3d9rec::Recorder recorder;
  d3d9rec::Device *device = dx9test::MakeDevice(recorder);
};

TEST_F(D3D9Recorder, ResetIsRefusedWhileDefaultPoolObjectsAreHeld) {
  IDirect3DVertexBuffer9 *buffer = nullptr;
  ASSERT_EQ(
      device->CreateVertexBuffer(16, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
      D3D_OK);
  IDirect3DTexture9 *managed = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr),
            D3D_OK);
  recorder.LoseDevice();
  // Reset takes a pointer to non-const parameters, so it gets a copy rather than the device's own
  // record.
  D3DPRESENT_PARAMETERS parameters = device->parameters;
  EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
  // Only the default-pool buffer is named. The managed texture is alive as well but does not stand
  // in the way of a reset.
  EXPECT_THAT(recorder.Faults(), ElementsAre(HasSubstr("vb#1")));
  EXPECT_TRUE(recorder.IsDeviceLost());

  buffer->Release();
  EXPECT_EQ(device->Reset(&parameters), D3D_OK); // managed textures may stay
  EXPECT_FALSE(recorder.IsDeviceLost());
  managed->Release();
}

TEST_F(D3D9Recorder, LocksStayInsideAndOnlyWhereTheCPUReaches) {
  IDirect3DTexture9 *managed = nullptr;
  IDirect3DTexture9 *target = nullptr;
  device->CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr);
  device->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                        nullptr);
  D3DLOCKED_RECT locked{};
  // The right edge is exclusive, so 9 reaches column 8 of a texture whose columns are 0 to 7.
  const RECT outside{4, 0, 9, 4};
  EXPECT_EQ(managed->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  // A render target in the default pool cannot be locked, whatever the rectangle.
  EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);

  const RECT inside{2, 1, 4, 3};
  ASSERT_EQ(managed->LockRect(0, &locked, &inside, 0), D3D_OK);
  auto *surface = static_cast<d3d9rec::Texture *>(managed)->level0;
  // A row of 8 pixels takes 32 bytes. The wider pitch exposes code that copies rows as if they lay
  // back to back.
  EXPECT_GT(locked.Pitch, 8 * 4) << "the pitch is wider than a row";
  // The pointer refers to the corner of the locked rectangle, here column 2 of row 1, and not to
  // the start of the surface.
  EXPECT_EQ(static_cast<std::uint8_t *>(locked.pBits), surface->Pixel(2, 1));
  // A second lock while the first is held is refused and also noted as a fault. The two refusals
  // above only returned an error, so the list has a single entry.
  EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_THAT(recorder.Faults(), ElementsAre(HasSubstr("locked while locked")));
  managed->UnlockRect(0);
  managed->Release();
  target->Release();
}

TEST_F(D3D9Recorder, ClearFillsTheTargetsWithinViewportAndScissor) {
  IDirect3DTexture9 *texture = nullptr;
  device->CreateTexture(4, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                        nullptr);
  IDirect3DSurface9 *level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  device->SetRenderTarget(0, level);
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
  // Covers columns 1 and 2 of the four, so columns 0 and 3 must keep their zero bytes after the
  // clear.
  const RECT scissor{1, 0, 3, 2};
  device->SetScissorRect(&scissor);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344u, 1.0f, 0), D3D_OK);
  auto *surface = static_cast<d3d9rec::Surface *>(level);
  // A8R8G8B8 is a 32-bit value stored with the low byte first: 0x11223344 lies in memory as blue
  // 44, green 33, red 22, alpha 11.
  const std::uint8_t bgra[4] = {0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(std::memcmp(surface->Pixel(1, 1), bgra, 4), 0);
  EXPECT_EQ(surface->Pixel(0, 0)[0], 0);
  EXPECT_EQ(surface->Pixel(3, 0)[0], 0);
  // No depth-stencil surface: a depth clear is refused.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);

  IDirect3DSurface9 *copy = nullptr;
  // GetRenderTargetData copies into system memory only, and the destination must match the source
  // in size and format.
  device->CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  EXPECT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
  EXPECT_EQ(std::memcmp(static_cast<d3d9rec::Surface *>(copy)->Pixel(2, 0), bgra, 4), 0);
  copy->Release();
  level->Release();
  texture->Release();
  EXPECT_THAT(recorder.LiveObjects(), IsEmpty());
  EXPECT_THAT(recorder.Faults(), IsEmpty());
}

TEST_F(D3D9Recorder, UseAfterReleaseAndOverReleaseAreFaults) {
  IDirect3DIndexBuffer9 *indices = nullptr;
  device->CreateIndexBuffer(6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices,
                            nullptr);
  device->SetIndices(indices);
  // Drops the only reference the recorder counts. The binding made by SetIndices does not keep the
  // buffer alive, so the draw that follows is noted as a fault.
  indices->Release();
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1);
  // The pointer can still be called after its last release, which lets the recorder report the
  // extra release by name.
  indices->Release();
  EXPECT_THAT(recorder.Faults(), ElementsAre(HasSubstr("ib#1 bound after its release"),
                                             HasSubstr("ib#1 released more often")));
}

TEST_F(D3D9Recorder, FailuresAreInjectedByMethodOrByObject) {
  IDirect3DVertexBuffer9 *a = nullptr;
  IDirect3DVertexBuffer9 *b = nullptr;
  device->CreateVertexBuffer(4, 0, 0, D3DPOOL_DEFAULT, &a, nullptr);
  device->CreateVertexBuffer(4, 0, 0, D3DPOOL_DEFAULT, &b, nullptr);
  // With an object's name in front, the failure waits for that object: the lock of vb#1 below
  // neither meets it nor uses it up.
  recorder.FailNext("vb#2.Lock", E_OUTOFMEMORY);
  void *data = nullptr;
  EXPECT_EQ(a->Lock(0, 0, &data, 0), D3D_OK);
  a->Unlock();
  EXPECT_EQ(b->Lock(0, 0, &data, 0), E_OUTOFMEMORY);
  EXPECT_EQ(b->Lock(0, 0, &data, 0), D3D_OK); // once only
  b->Unlock();
  // The second buffer was locked twice with the same arguments, but only the failed call carries
  // this result, so the line appears once.
  EXPECT_EQ(recorder.Count("vb#2.Lock(0, 0, 0x0) -> E_OUTOFMEMORY"), 1u);
  a->Release();
  b->Release();
}

} // namespace
