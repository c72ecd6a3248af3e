/*
 * Stores the keywords and built-in names of a shading language or of Lua in a byte trie and
 * answers prefix queries from it. Create picks a word list by language name, splits it and feeds
 * the pieces to AddWord; Complete follows the prefix down from the root and lets Collect gather
 * the words below that point. Both walks start at mRoot without a null check, so a root node must
 * exist at all times, even when no word is stored.
 */
#include "v/v_CodeCompletion.h"

#include <Poco/StringTokenizer.h>

namespace v {

namespace {

// The word lists, one "|"-separated string each. Order matters: it is the
// order in which the words are added, and a repeated word is simply added
// again (DX and MTL repeat a few). The Lua list ends with a separator; its
// empty last token is dropped by the tokenizer. Function-local statics, so
// each is built once, on first use, thread-safely.

const std::string &WordsGL() {
  // The compiler joins these literals without adding anything between them, so each piece except
  // the last must end with a bar. Without the one after "break", the list would hold the single
  // word "breakcontinue".
  static const std::string words =
      "attribute|const|uniform|varying|layout|centroid|flat|smooth|noperspective|break|"
      "continue|do|for|while|switch|case|default|if|else|in|out|inout|float|double|int|void|"
      "bool|true|false|discard|return|mat2|mat3|mat4|mat2x2|mat2x3|mat2x4|mat3x2|mat3x3|mat3x4|"
      "mat4x2|mat4x3|mat4x4|vec2|vec3|vec4|ivec2|ivec3|ivec4|bvec2|bvec3|bvec4|uint|uvec2|"
      "uvec3|uvec4|lowp|mediump|highp|precision|sampler1D|sampler2D|sampler3D|samplerCube|"
      "sampler1DShadow|sampler2DShadow|samplerCubeShadow|sampler1DArray|sampler2DArray|"
      "sampler1DArrayShadow|sampler2DArrayShadow|sampler2DRect|sampler2DRectShadow|"
      "samplerCubeArray|samplerCubeArrayShadow|struct|gl_VertexID|gl_InstanceID|gl_DrawID|"
      "gl_BaseVertex|gl_BaseInstance|gl_PerVertex|gl_Position|gl_PointSize|gl_ClipDistance|"
      "gl_CullDistance|gl_PrimitiveIDIn|gl_InvocationID|gl_PrimitiveID|gl_Layer|"
      "gl_ViewportIndex|gl_PatchVerticesIn|gl_TessLevelOuter|gl_TessLevelInner|gl_TessCoord|"
      "gl_FragCoord|gl_FrontFacing|gl_PointCoord|gl_SampleID|gl_SamplePosition|gl_SampleMaskIn|"
      "gl_HelperInvocation|gl_FragDepth|gl_SampleMask|radians|degrees|sin|cos|tan|asin|acos|"
      "atan|sinh|cosh|tanh|asinh|acosh|atanh|pow|exp|log|exp2|log2|sqrt|inversesqrt|abs|sign|"
      "floor|trunc|round|roundEven|ceil|fract|mod|modf|min|max|clamp|mix|step|smoothstep|isnan|"
      "isinf|floatBitsToInt|floatBitsToUint|intBitsToFloat|uintBitsToFloat|fma|frexp|ldexp|"
      "length|distance|dot|cross|normalize|ftransform|faceforward|reflect|refract|"
      "matrixCompMult|outerProduct|transpose|determinant|inverse|lessThan|lessThanEqual|"
      "greaterThan|greaterThanEqual|equal|notEqual|any|all|not|textureSize|textureQueryLod|"
      "textureQueryLevels|textureSamples|texture|textureProj|textureLod|textureOffset|"
      "texelFetch|texelFetchOffset|textureProjOffset|textureLodOffset|textureProjLod|"
      "textureProjLodOffset|textureGrad|textureGradOffset|textureProjGrad|"
      "textureProjGradOffset|textureGather|textureGatherOffset|textureGatherOffsets|texture1D|"
      "texture1DProj|texture1DLod|texture1DProjLod|texture2D|texture2DProj|texture2DLod|"
      "texture2DProjLod|texture3D|texture3DProj|texture3DLod|texture3DProjLod|textureCube|"
      "textureCubeLod|shadow1D|shadow2D|shadow1DProj|shadow2DProj|shadow1DLod|shadow2DLod|"
      "shadow1DProjLod|shadow2DProjLod|dFdx|dFdy|fwidth|EmitVertex|EndPrimitive|"
      "EmitStreamVertex|EndStreamPrimitive|location|push_constant";
  return words;
}

const std::string &WordsDX() {
  // A repeated word such as texCUBE ends at the same trie node both times, so it is still offered
  // once.
  static const std::string words =
      "break|continue|do|for|while|switch|case|default|if|else|in|out|inout|float|double|int|"
      "void|bool|true|false|discard|return|float2x2|float3x3|float4x4|float2x3|float2x4|"
      "float3x2|float3x4|float4x2|float4x3|float2|float3|float4|int2|int3|int4|bool2|bool3|"
      "bool4|sampler1D|sampler2D|sampler3D|samplerCube|sampler1DShadow|sampler2DShadow|"
      "samplerCubeShadow|sampler1DArray|sampler2DArray|sampler1DArrayShadow|"
      "sampler2DArrayShadow|sampler2DRect|sampler2DRectShadow|samplerCubeArray|"
      "samplerCubeArrayShadow|struct|radians|degrees|sin|cos|tan|asin|acos|atan|sinh|cosh|tanh|"
      "pow|exp|log|exp2|log2|log10|sqrt|inversesqrt|abs|sign|floor|trunc|round|ceil|frac|fmod|"
      "modf|mad|min|max|clamp|clip|lerp|step|smoothstep|isnan|isinf|saturate|fma|frexp|ldexp|"
      "length|distance|dot|cross|normalize|faceforward|reflect|refract|transpose|determinant|"
      "any|all|tex1D|tex1Dbias|tex1Dgrad|tex1Dlod|tex1Dproj|tex2D|tex2Dbias|tex2Dgrad|tex2Dlod|"
      "tex2Dproj|tex3D|tex3Dbias|tex3Dgrad|tex3Dlod|tex3Dproj|texCUBE|texCUBEbias|texCUBEgrad|"
      "texCUBElod|texCUBE|texCUBEproj|fwidth|noise|ddx|ddx_coarse|ddx_fine|ddy|ddy_coarse|"
      "ddy_fine|asdouble|asfloat|asint|asuint";
  return words;
}

const std::string &WordsMTL() {
  static const std::string words =
      "break|continue|do|for|while|switch|case|default|if|else|return|float|size_t|ptrdiff_t|"
      "void|true|false|bool|bool2|bool3|bool4|char|char2|char3|char4|uchar|uchar2|uchar3|"
      "uchar4|short|short2|short3|short4|ushort|ushort2|ushort3|ushort4|int|int2|int3|int4|"
      "uint|uint2|uint3|uint4|half2|half3|half4|float2|float3|float4|float2x2|float2x3|"
      "float2x4|float3x2|float3x3|float3x4|float4x2|float4x3|float4x4|texture1d|"
      "texture1d_array|texture2d|texture2d_array|texture3d|texturecube|texturecube_array|"
      "depth2d|depth2d_array|depthcube|depthcube_array|sampler|struct|clamp|mix|saturate|sign|"
      "smoothstep|step|abs|absdiff|addsat|clamp|clz|ctz|hadd|mad24|madhi|madsat|max|min|mulhi|"
      "popcount|rhadd|rotate|subsat|all|any|isfinite|isinf|isnan|isnormal|isordered|"
      "isunordered|not|select|signbit|acos|acosh|asin|asinh|atan|atan2|atanh|ceil|copysign|cos|"
      "cosh|cospi|divide|exp|exp2|exp10|fabs|abs|fdim|floor|fma|fmax|max|fmin|min|fmod|fract|"
      "frexp|ilogb|ldexp|log|log2|log10|modf|nextafter|pow|powr|rint|round|rsqrt|sin|sincos|"
      "sinh|sinpi|sqrt|tan|tanh|tanpi|trunc|determinant|transpose|cross|distance|"
      "distance_squared|dot|faceforward|length|length_squared|normalize|reflect|refract|dfdx|"
      "dfdy|fwidth|get_num_samples|get_sample_position|discard_fragment";
  return words;
}

const std::string &WordsLua() {
  // The library names keep their dot, while their functions are separate bare words. The prefix
  // "con" therefore finds "concat", but "table.c" finds nothing, because no stored word continues
  // after "table.".
  static const std::string words =
      "local|nil|function|end|do|for|while|break|if|else|elseif|then|true|false|return|not|or|"
      "and|repeat|until|print|tonumber|tostring|type|assert|error|ipairs|pairs|next|select|"
      "unpack|require|table.|concat|insert|maxn|remove|sort|math.|abs|acos|asin|atan|atan2|"
      "ceil|cos|cosh|deg|exp|floor|fmod|frexp|huge|ldexp|log|log10|max|min|modf|pi|pow|rad|"
      "random|randomseed|sin|sinh|sqrt|tan|tanh|string.|byte|char|dump|find|format|gmatch|gsub|"
      "len|lower|match|rep|reverse|sub|upper|";
  return words;
}

// The list for `language`, or null for a name that has none.
const std::string *WordsFor(const std::string &language) {
  // The comparisons are case-sensitive, so "glsl" or "lua" falls through to null. The returned
  // pointer refers to a function-local static: it stays valid after the call and must not be
  // deleted.
  if (language.starts_with("GL"))
    return &WordsGL();
  if (language.starts_with("DX"))
    return &WordsDX();
  if (language.starts_with("MTL"))
    return &WordsMTL();
  if (language == "Lua")
    return &WordsLua();
  return nullptr;
}

// Depth first: a node's own word before the words below it.
void Collect(const CodeCompletionNode &node, std::string &text, std::vector<std::string> &out) {
  // Testing the flag before descending puts "int" ahead of "int2". The flag is needed because a
  // node may be a mere step on the way to a longer word.
  if (node.mIsWord)
    out.push_back(text);
  for (const auto &[character, child] : node.mChildren) {
    // One buffer serves the whole walk and spells the path to the current node. The byte is
    // removed again after the child returns; otherwise the next sibling would start with it, and
    // after "int" the word "inout" would come out as "intout". The recursion goes no deeper than
    // the longest stored word.
    text.push_back(character);
    Collect(*child, text, out);
    text.pop_back();
  }
}

} // namespace

// A new node is not yet the end of a word; AddWord sets that flag once it has placed the last
// byte.
CodeCompletionNode::CodeCompletionNode(char character) : mCharacter(character) {}

std::unique_ptr<CodeCompletion> CodeCompletion::Create(const std::string &language) {
  auto completion = std::make_unique<CodeCompletion>(language);
  // A name without a list is no error: the caller still gets a usable source, to which words can
  // be added by hand.
  if (const std::string *words = WordsFor(language)) {
    // Dropping empty tokens matters beyond tidiness. AddWord with an empty string would mark the
    // root itself as a word, and completing an empty prefix would then offer an empty suggestion.
    Poco::StringTokenizer tokens(*words, "|",
                                 Poco::StringTokenizer::TOK_IGNORE_EMPTY |
                                     Poco::StringTokenizer::TOK_TRIM);
    for (const std::string &word : tokens)
      completion->AddWord(word);
  }
  return completion;
}

// The root is created here so that AddWord and Complete work on a source that has no words yet.
CodeCompletion::CodeCompletion(const std::string &language)
    : mLanguage(language), mRoot(std::make_unique<CodeCompletionNode>()) {}

CodeCompletion::~CodeCompletion() = default;

void CodeCompletion::AddWord(const std::string &word) {
  // One level per byte.
  CodeCompletionNode *node = mRoot.get();
  for (char character : word) {
    // The subscript inserts a null pointer for a byte not seen before, and the reference lets the
    // next step fill that same slot. No null child is left behind, which is why Collect and
    // Complete follow children without checking them.
    auto &child = node->mChildren[character];
    if (!child)
      child = std::make_unique<CodeCompletionNode>(character);
    node = child.get();
  }
  // Adding "int" after "int2" creates no node; it just sets the flag on the existing third level.
  node->mIsWord = true;
}

void CodeCompletion::Complete(const std::string &prefix, std::vector<std::string> &out) const {
  const CodeCompletionNode *node = mRoot.get();
  for (char character : prefix) {
    // Uses find because the subscript would insert nodes, which a const query must not do.
    auto child = node->mChildren.find(character);
    // A missing byte means that no stored word begins with the prefix, so the output stays as it
    // was.
    if (child == node->mChildren.end())
      return;
    node = child->second.get();
  }
  // Collect appends to the text it is given, so it must start with the prefix for whole words to
  // come out. With the GL list, "smo" leads to the node from which "smooth" and then "smoothstep"
  // are collected. A prefix that is itself a stored word is included in the result.
  std::string text = prefix;
  Collect(*node, text, out);
}

// Assigning the new root frees the old trie, so node pointers taken earlier become invalid. The
// language, prefix and suggestions are kept, and the word list is not loaded again.
void CodeCompletion::Clear() { mRoot = std::make_unique<CodeCompletionNode>(); }

} // namespace v
