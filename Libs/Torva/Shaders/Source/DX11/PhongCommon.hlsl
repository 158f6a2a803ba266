// Shared pieces of the lit surfaces: normal mapping, the detail-map blend, alpha test and
// three-weight skinning.

#ifndef PHONG_COMMON_HLSL
#define PHONG_COMMON_HLSL

#include "ShaderCommon.hlsl"
#include "Lighting.hlsl"

// The normal-map sample (t2) as a normal in the frame of tangent, bitangent and normal.
float3 ApplyNormalMap(float3 normal, float3 tangent, float3 bitangent, float2 uv) {
  float3 n = 2.0 * gNormalTexture.Sample(gLinearSampler, uv).xyz - 1.0;
  float3x3 frame = float3x3(normalize(tangent), normalize(bitangent), normalize(normal));
  return normalize(mul(n, frame));
}

// Blends the detail layer over the base by a MAYABLEND mode. Cf, Af: detail colour and alpha;
// Cb, Ab: the base's. The detail alpha replaces the base alpha, except that OVER composites the
// two; modes not handled here leave the base.
float4 BlendDetailMap(float4 base, float4 detail, uint mode) {
  float3 cb = base.rgb;
  float3 cf = detail.rgb * detail.a;
  float af = detail.a;
  if (mode == MAYABLEND_OVER) {
    return float4(cf + cb * (1.0 - af), 1.0 - (1.0 - base.a) * (1.0 - af));
  }
  if (mode == MAYABLEND_ADD) {
    return float4(cb + cf, af);
  }
  if (mode == MAYABLEND_SUBTRACT) {
    return float4(cb - cf, af);
  }
  if (mode == MAYABLEND_MULTIPLY) {
    return float4(cb * (cf + 1.0 - af), af);
  }
  if (mode == MAYABLEND_SATURATE) {
    return float4(cb * (1.0 + cf), af);
  }
  if (mode == MAYABLEND_DESATURATE) {
    return float4(cb * (1.0 - cf), af);
  }
  if (mode == MAYABLEND_ILLUMINATE) {
    return float4(cb * (2.0 * cf + 1.0 - af), af);
  }
  return base;
}

// Alpha test: texels whose alpha x 255 is below the reference are dropped.
void AlphaTestDiscard(float alpha, float reference) {
  if (alpha * 255.0 < reference) {
    discard;
  }
}

// Vertex input of the skinned techniques (PhongWeighted, NoTextureWeighted, ...).
struct SkinnedInput {
  float3 position : POSITION;
  float4 weights : BLENDWEIGHT;
  uint4 bones : BLENDINDICES;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float4 colour : COLOR;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
};

struct SkinnedVertex {
  float3 position;
  float3 normal;
  float3 tangent;
};

// Bone matrices hold the columns of a row-vector affine matrix, so mul(M, v) transforms v.
SkinnedVertex ApplySkin(Matrix3x4 skin, float3 position, float3 normal, float3 tangent) {
  SkinnedVertex vertex;
  vertex.position = mul(skin, float4(position, 1.0));
  vertex.normal = normalize(mul(skin, float4(normal, 0.0)));
  vertex.tangent = normalize(mul(skin, float4(tangent, 0.0)));
  return vertex;
}

// Skinning by three weights from the per-draw palette gBones (indices clamped to the palette).
SkinnedVertex SkinVertex(float3 position, float4 weights, uint4 bones, float3 normal, float3 tangent) {
  uint3 index = min(bones.xyz, uint3(59, 59, 59));
  Matrix3x4 skin = weights.x * gBones[index.x] + weights.y * gBones[index.y] + weights.z * gBones[index.z];
  return ApplySkin(skin, position, normal, tangent);
}

// Skinning by three weights from the bone page Bones, starting at an instance's first bone.
SkinnedVertex SkinVertexFromPage(float3 position, float4 weights, uint4 bones, uint baseBone, float3 normal,
                                 float3 tangent) {
  uint3 index = min(uint3(baseBone, baseBone, baseBone) + bones.xyz,
                    uint3(kMaxBonesPerBuffer - 1, kMaxBonesPerBuffer - 1, kMaxBonesPerBuffer - 1));
  Matrix3x4 skin = weights.x * Bones[index.x] + weights.y * Bones[index.y] + weights.z * Bones[index.z];
  return ApplySkin(skin, position, normal, tangent);
}

#endif  // PHONG_COMMON_HLSL
