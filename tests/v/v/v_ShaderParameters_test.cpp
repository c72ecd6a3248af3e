/*
 * These tests check shader parameter values, singly and as the set built from a shader's
 * declarations. A value is a zero-filled byte block or a weak texture link, and its dirty flag is
 * raised when a write changes it. The set routes writes by id and type to its parameters, so a
 * mismatch returns false and leaves the stored bytes alone. The set is built after the shader's
 * declarations are made and is destroyed before the shader is released.
 */
#include "v/v_ShaderParameters.h"

#include "v/v_Resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using v::ShaderParameter;
using v::ShaderParameters;
using v::ShaderParameterType;

// Copies the value out, so that it can be compared as a whole with another value or with zeros.
// For textures and images the size is 0 and the result is empty.
std::vector<std::uint8_t> Bytes(const ShaderParameter &p) {
  return std::vector<std::uint8_t>(p.GetData(), p.GetData() + p.GetDataSize());
}

// Sizes are tightly packed, at 4 bytes per component: two Float3 take 2 * 3 * 4 = 24 bytes and
// three 3x3 matrices take 3 * 9 * 4 = 108, with no padding. Samplers and images hold no bytes,
// only a link.
TEST(ShaderParameter, FreshValueIsDirtyZeroFilledAndSizedByType) {
  const struct {
    ShaderParameterType type;
    std::int32_t count;
    std::size_t bytes;
  } cases[] = {
      {ShaderParameterType::Int1, 1, 4},        {ShaderParameterType::Float3, 2, 24},
      {ShaderParameterType::FloatMat44, 1, 64}, {ShaderParameterType::FloatMat33, 3, 108},
      {ShaderParameterType::Sampler, 1, 0},     {ShaderParameterType::Image, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(v::ShaderParameterTypeToString(c.type));
    ShaderParameter p(c.type, "u", c.count);
    EXPECT_TRUE(p.IsDirty());
    EXPECT_EQ(p.GetDataSize(), c.bytes);
    EXPECT_EQ(Bytes(p), std::vector<std::uint8_t>(c.bytes, 0));
    EXPECT_EQ(p.GetTexture(), nullptr);
  }
}

// Bytes are compared only while the value is clean. A dirty one has to be sent anyway, so it is
// overwritten and SetData reports a copy even for equal bytes.
TEST(ShaderParameter, DirtyFlagFollowsByteChanges) {
  const float zero[2] = {0.0f, 0.0f};
  const float a[2] = {1.0f, 2.0f};
  const float b[2] = {1.0f, 3.0f};
  const struct {
    const char *what;
    bool dirtyBefore;
    // Null leaves the freshly built value alone, which tests the zero-filled start without a
    // previous write.
    const float *before; // value set (and flag cleared as given) first
    const float *write;
    bool copied;
    bool dirtyAfter;
  } cases[] = {
      {"fresh value set to zeros stays dirty", true, nullptr, zero, true, true},
      {"clean value set to equal bytes stays clean", false, a, a, false, false},
      {"clean value set to other bytes becomes dirty", false, a, b, true, true},
      {"dirty value is overwritten without comparing", true, a, a, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ShaderParameter p(ShaderParameterType::Float2, "u", 1);
    if (c.before) {
      p.SetFloat2(c.before);
    }
    // Must follow the preceding write, which may itself raise the flag. Set here, the flag is
    // exactly what the case asks for.
    p.SetDirty(c.dirtyBefore);
    EXPECT_EQ(p.SetData(c.write), c.copied);
    EXPECT_EQ(p.IsDirty(), c.dirtyAfter);
    // Holds whether or not a copy was made: when SetData skips the copy, the stored bytes already
    // equal the given ones.
    EXPECT_EQ(std::memcmp(p.GetData(), c.write, sizeof a), 0);
  }
}

// A setter for another type is ignored without an error, and neither the bytes nor the flag
// change. The match is on the exact type, so even SetFloat2, whose data would fit into a Float3,
// does nothing.
TEST(ShaderParameter, TypedSettersActOnTheirOwnTypeOnly) {
  ShaderParameter f3(ShaderParameterType::Float3, "u", 1);
  f3.SetDirty(false);
  const float four[4] = {1, 2, 3, 4};
  f3.SetFloat4(four);
  f3.SetFloat2(four);
  f3.SetFloat(1.0f);
  f3.SetInt(7);
  EXPECT_FALSE(f3.IsDirty());
  EXPECT_EQ(Bytes(f3), std::vector<std::uint8_t>(12, 0));
  f3.SetFloat3(four);
  EXPECT_TRUE(f3.IsDirty());
  EXPECT_EQ(std::memcmp(f3.GetData(), four, 12), 0);

  // The single-value setters write the first element of an array only.
  ShaderParameter ints(ShaderParameterType::Int1, "n", 3);
  ints.SetInt(-5);
  std::int32_t stored[3];
  // Copying the bytes into an int array reads them without assuming that the byte block is aligned
  // for integers.
  std::memcpy(stored, ints.GetData(), sizeof stored);
  EXPECT_EQ(stored[0], -5);
  EXPECT_EQ(stored[1], 0);
  EXPECT_EQ(stored[2], 0);

  ShaderParameter m(ShaderParameterType::FloatMat22, "m", 1);
  m.SetDirty(false);
  m.SetFloatMat22(four);
  EXPECT_TRUE(m.IsDirty());
  EXPECT_EQ(std::memcmp(m.GetData(), four, 16), 0);

  // A null address is refused rather than read.
  m.SetDirty(false);
  EXPECT_FALSE(m.SetData(nullptr));
  EXPECT_FALSE(m.IsDirty());
}

TEST(ShaderParameter, TextureLinksAreWeakAndCompareByIdentity) {
  // Held by pointer so that it can be destroyed in the middle of the test, while the second
  // texture lives to the end.
  auto first = std::make_unique<v::Texture>();
  v::Texture second;
  ShaderParameter sampler(ShaderParameterType::Sampler, "texture0", 1);

  sampler.SetDirty(false);
  EXPECT_TRUE(sampler.SetTexture(first.get()));
  EXPECT_TRUE(sampler.IsDirty());

  sampler.SetDirty(false);
  EXPECT_FALSE(sampler.SetTexture(first.get())) << "same texture";
  EXPECT_FALSE(sampler.IsDirty());

  EXPECT_TRUE(sampler.SetTexture(&second));
  EXPECT_EQ(sampler.GetTexture(), &second);
  // The link is registered with the texture it points to. Moving the parameter to another texture
  // must also take it off the first one's list.
  EXPECT_EQ(first->GetLinks().Count(), 0u) << "the link left the old texture";

  sampler.SetDirty(false);
  EXPECT_TRUE(sampler.SetTexture(nullptr));
  EXPECT_TRUE(sampler.IsDirty());
  EXPECT_EQ(sampler.GetTexture(), nullptr);

  // The parameter doesn't own the texture. Destroying the texture resets the link to null, so
  // GetTexture doesn't return a dangling pointer.
  sampler.SetTexture(first.get());
  first.reset();
  EXPECT_EQ(sampler.GetTexture(), nullptr) << "the link cleared itself";
  sampler.SetTexture(&second); // the parameter stays usable
  EXPECT_EQ(sampler.GetTexture(), &second);

  ShaderParameter value(ShaderParameterType::Float1, "f", 1);
  value.SetDirty(false);
  // A Float1 has no link to set, so the call reports no change and doesn't mark the value dirty.
  EXPECT_FALSE(value.SetTexture(&second));
  EXPECT_FALSE(value.IsDirty());
}

// A copy behaves like an ordinary write: different bytes raise the flag, equal bytes leave a clean
// value clean, and another type is ignored. For images it is the link that is copied, so both
// parameters point to the same texture.
TEST(ShaderParameter, CopyFromTakesMatchingTypesOnly) {
  const float a[3] = {1, 2, 3};
  ShaderParameter source(ShaderParameterType::Float3, "u", 1);
  source.SetFloat3(a);

  ShaderParameter target(ShaderParameterType::Float3, "u", 1);
  target.SetDirty(false);
  target.CopyFrom(source);
  EXPECT_TRUE(target.IsDirty());
  EXPECT_EQ(Bytes(target), Bytes(source));

  target.SetDirty(false);
  target.CopyFrom(source);
  EXPECT_FALSE(target.IsDirty()) << "equal bytes";

  ShaderParameter other(ShaderParameterType::Float4, "u", 1);
  other.SetDirty(false);
  other.CopyFrom(source);
  EXPECT_FALSE(other.IsDirty());
  EXPECT_EQ(Bytes(other), std::vector<std::uint8_t>(16, 0));

  // Arrays of different lengths share their common elements.
  ShaderParameter longer(ShaderParameterType::Float3, "u", 2);
  longer.CopyFrom(source);
  EXPECT_EQ(std::memcmp(longer.GetData(), a, 12), 0);
  // The source has one element of 12 bytes, so byte 12 is the first of the target's second
  // element, which must stay zero.
  EXPECT_EQ(longer.GetData()[12], 0);

  v::Texture texture;
  ShaderParameter image(ShaderParameterType::Image, "img", 1);
  image.SetTexture(&texture);
  ShaderParameter imageCopy(ShaderParameterType::Image, "img", 1);
  imageCopy.CopyFrom(image);
  EXPECT_EQ(imageCopy.GetTexture(), &texture);
}

// Builds a shader that has value, matrix, sampler and image declarations, and a set made from it.
// The shader is constructed directly and isn't entered in the registry.
class ShaderParameterSet : public ::testing::Test {
protected:
  void SetUp() override {
    shader.reset(new v::ShaderResource("test.shader", v::ShaderResourceType::Fragment));
    shader->AddParameter("f2", "two floats", ShaderParameterType::Float2, 1);
    shader->AddParameter("f3", "", ShaderParameterType::Float3, 1);
    shader->AddParameter("mvp", "", ShaderParameterType::FloatMat44, 1);
    shader->AddParameter("i1", "", ShaderParameterType::Int1, 1);
    shader->AddParameter("texture0", "", ShaderParameterType::Sampler, 1);
    shader->AddParameter("img", "", ShaderParameterType::Image, 1);
    // Comes after the declarations because the set creates its parameters from those present when
    // it is built.
    set = std::make_unique<ShaderParameters>(shader.get());
  }

  // RefCounted objects are normally released; a test-owned one is deleted.
  struct ReleaseDeleter {
    void operator()(v::ShaderResource *s) const { s->Release(); }
  };
  std::unique_ptr<v::ShaderResource, ReleaseDeleter> shader;
  // Declared after the shader so that it is destroyed first, members being destroyed in reverse
  // order. The set refers to the shader, which must outlive it.
  std::unique_ptr<ShaderParameters> set;
};

TEST_F(ShaderParameterSet, HoldsOneParameterPerDeclaration) {
  EXPECT_EQ(set->GetShader(), shader.get());
  EXPECT_EQ(set->GetStageType(), v::ShaderResourceType::Fragment);
  EXPECT_EQ(set->GetCount(), shader->GetParameterCount());
  for (std::size_t i = 0; i < shader->GetParameterCount(); ++i) {
    const v::ShaderParameterInfo *info = shader->GetParameter(i);
    ShaderParameter *p = set->GetParameter(info->id);
    ASSERT_NE(p, nullptr) << info->id;
    EXPECT_EQ(p->GetName(), info->id);
    EXPECT_EQ(p->GetType(), info->type);
    EXPECT_EQ(p->GetCount(), info->count);
  }
  EXPECT_EQ(set->GetParameter("missing"), nullptr);
  EXPECT_EQ(set->GetParameterOfType("f3", ShaderParameterType::Float2), nullptr);
  EXPECT_NE(set->GetParameterOfType("f3", ShaderParameterType::Float3), nullptr);
}

// True means that a parameter of that id and type was found. A wrong type and an unknown id give
// the same false, and the refused write to "f3" leaves its 12 bytes at zero.
TEST_F(ShaderParameterSet, SettersByIdMatchIdAndType) {
  // Sixteen floats are enough for the largest setter used here, the 4x4 matrix; the smaller ones
  // read only the leading elements.
  const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_FALSE(set->SetFloat2("f3", values)) << "declared FLOAT3";
  EXPECT_EQ(Bytes(*set->GetParameter("f3")), std::vector<std::uint8_t>(12, 0));
  EXPECT_FALSE(set->SetFloat3("missing", values));
  EXPECT_FALSE(set->SetInt("f2", 1));

  EXPECT_TRUE(set->SetFloat2("f2", values));
  EXPECT_TRUE(set->SetFloat3("f3", values));
  EXPECT_TRUE(set->SetFloatMat44("mvp", values));
  EXPECT_TRUE(set->SetInt("i1", 42));
  EXPECT_EQ(std::memcmp(set->GetParameter("mvp")->GetData(), values, 64), 0);
  std::int32_t i1 = 0;
  std::memcpy(&i1, set->GetParameter("i1")->GetData(), 4);
  EXPECT_EQ(i1, 42);

  v::Texture texture;
  EXPECT_TRUE(set->SetTexture("texture0", &texture));
  EXPECT_TRUE(set->SetTexture("img", &texture)) << "IMAGE parameters take textures too";
  // This differs from SetTexture on a single parameter, which returns false when the same texture
  // is set again. Here the result tells whether the id was accepted, not whether the value
  // changed.
  EXPECT_TRUE(set->SetTexture("img", &texture)) << "true also when nothing changed";
  EXPECT_EQ(set->GetParameter("img")->GetTexture(), &texture);
  EXPECT_FALSE(set->SetTexture("f2", &texture));
  EXPECT_FALSE(set->SetTexture("missing", &texture));
}

// The target is found by the name of the given parameter, and the types must agree as well. A name
// match with another type is refused, like an unknown name.
TEST_F(ShaderParameterSet, CopyParameterNeedsNameAndType) {
  const float values[3] = {4, 5, 6};
  ShaderParameter value(ShaderParameterType::Float3, "f3", 1);
  value.SetFloat3(values);
  // The flag starts out raised on a new parameter, so it is lowered first; otherwise the check
  // after the copy would prove nothing.
  set->GetParameter("f3")->SetDirty(false);
  EXPECT_TRUE(set->CopyParameter(value));
  EXPECT_TRUE(set->GetParameter("f3")->IsDirty());
  EXPECT_EQ(Bytes(*set->GetParameter("f3")), Bytes(value));

  ShaderParameter wrongType(ShaderParameterType::Float2, "f3", 1);
  EXPECT_FALSE(set->CopyParameter(wrongType));
  ShaderParameter unknown(ShaderParameterType::Float3, "nope", 1);
  EXPECT_FALSE(set->CopyParameter(unknown));
}

TEST(ShaderParameterSetEmpty, ShaderWithoutDeclarationsGivesAnEmptySet) {
  auto *shader = new v::ShaderResource("test.empty", v::ShaderResourceType::Vertex);
  {
    // The inner block ends the set's life before the shader it refers to is released below.
    ShaderParameters set(shader);
    EXPECT_EQ(set.GetCount(), 0u);
    const float f[16] = {};
    v::Texture texture;
    EXPECT_FALSE(set.SetInt("a", 1));
    EXPECT_FALSE(set.SetFloat("a", 1));
    EXPECT_FALSE(set.SetFloat4("a", f));
    EXPECT_FALSE(set.SetFloatMat33("a", f));
    EXPECT_FALSE(set.SetTexture("a", &texture));
  }
  // The test holds the reference that came with the construction and gives it up through Release
  // instead of deleting the object.
  shader->Release();
}

} // namespace
