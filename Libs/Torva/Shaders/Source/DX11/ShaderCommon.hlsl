// Definitions every shader shares: limits, light types, feature bits, texture and sampler
// registers, the structured constant types and the eight constant buffers.
//
// Layout rule: every member of a constant buffer starts on its own float4 register (the
// packoffset gives it), and every structure fills whole registers with explicit padding, so
// the compiled offsets are register x 16 exactly as the engine's constant tables expect.
//
// Matrices: the engine writes row-vector matrices row by row. Matrix4x4 and Matrix3x4 are
// row_major, so one register holds one row and shaders transform with mul(v, M).
// Matrix4x4C is column_major: the same rows land in the HLSL matrix's columns, which makes it
// the transpose, so shaders transform with mul(M, v) and get the same result as mul(v, M).

#ifndef SHADER_COMMON_HLSL
#define SHADER_COMMON_HLSL

#define Matrix4x4 row_major float4x4
#define Matrix4x4C column_major float4x4
#define Matrix3x4 row_major float3x4

// Limits.
#define kMaxLight 4
#define kMaxTotalLights 128
#define kMaxShadows 3
#define kShadowMapSize 2048
#define kShadowRange 4
#define kMaxVSPhongConsts 512
#define kMaxBonesPerBuffer 1365  // 4096 / 3
#define kMaxGaussianRadius 15
#define kMaxGaussianTableSize 32

// Light types.
#define kLightTypeNone -1
#define kLightTypePoint 1
#define kLightTypeAmbient 1
#define kLightTypeSpot 2
#define kLightTypeDirectional 3

// Feature bits.
#define kDiffuseMap 1
#define kNormalMap 2
#define kSpecularMap 4
#define kEmissiveMap 8
#define kDetailMap 16
#define kLightMap 32
#define kEnvMap 64
#define kAlphaTest 128
#define kAcceptsShadows 256

// Blend modes of a detail layer over its base.
#define MAYABLEND_NONE 0
#define MAYABLEND_OVER 1
#define MAYABLEND_IN 2
#define MAYABLEND_OUT 3
#define MAYABLEND_ADD 4
#define MAYABLEND_SUBTRACT 5
#define MAYABLEND_MULTIPLY 6
#define MAYABLEND_DIFFERENCE 7
#define MAYABLEND_LIGHTEN 8
#define MAYABLEND_DARKEN 9
#define MAYABLEND_SATURATE 10
#define MAYABLEND_DESATURATE 11
#define MAYABLEND_ILLUMINATE 12

// Structured constant types; each fills whole float4 registers.
struct LightSource {
  float4 position;   // w: squared range threshold
  float4 colour;     // w: intensity
  float4 direction;  // w: range
  float4 factors;    // cone cosine, penumbra cosine, 1 / (cone - penumbra cosine), falloff
};

struct ShadowParams {
  Matrix4x4 viewProj;
  Matrix4x4 view;
  Matrix4x4 proj;
  float4 position;   // w: light range
  float4 direction;  // w: map size
  float4 colour;
};

struct Material {
  float reflectivity;
  uint blendMode;
  float unused;
  float specularPower;
};

struct FogParams {
  float densityMultiplier;
  float distanceAdjustment;
  float nearDistance;
  float farDistance;
};

struct VSPhongParams {
  float4 t0Scaling;
  float4 t1Scaling;
  float4 constColor;
  Matrix4x4 worldMatrix;
};

struct FogZoneParams {
  float2 renderTargetSize;
  float nearPlane;
  float farPlane;
  float density;
  float thickness;
  float2 unused;
};

struct FogWoobily {
  float sinTime;
  float time;
  float cosTime;
  float scale;
};

struct AlphaTest {
  int enabled;
  float reference;
  float2 unused;
};

struct RenderFeatures {
  int diffuse;
  int normal;
  int specular;
  int emissive;
  int detail;
  int lightMap;
  int environment;
  int unused;
};

struct GuassianParams {
  int kernelSize;
  int blurEnabled;
  float bufferWidth;
  float bufferHeight;
  float4 kernel[kMaxGaussianTableSize];
  float4 horizontalOffsets[kMaxGaussianTableSize];
  float4 verticalOffsets[kMaxGaussianTableSize];
};

struct SpookyTextureOffsets {
  float4 offsets[4];
};

struct EdgeGlowParams {
  float4 colour;
  float size;
  float unused0;
  float unused1;
  float unused2;
};

struct ScalerParams {
  float4 colour;
  float size;
  float unused0;
  float unused1;
  float unused2;
};

struct WaterParams {
  float4 colour;
  float4 light;
  float4 sunColour;
  float4 sunDirection;
  float sunShininess;
  float sunStrength;
  float reflectivity;
  float unused;
};

struct FloatyParams {
  Matrix4x4 transform;
  float4 offset;
  float4 scale;
};

struct HeatShimmerParamsGS {
  float4 noiseTextureScale[2];
  float4 noiseTextureOffset[2];
};

// offset: each noise layer's share of the bend, in x and y (first layer xy, second zw).
struct HeatShimmerParamsPS {
  float4 screenSize;
  float4 offset;
  float bumpiness;
  float unused0;
  float unused1;
  float unused2;
};

struct SubRegionParams {
  float4 textureSize;
};

struct SpotLightConeParams {
  float4 colour;
  float4 time;
  float4 camera;
  float4 params;  // minimum alpha, maximum alpha, animation speed, coordinate scale
};

struct BoxParams {
  float4 offset;
  float4 size;
};

// Constant buffers (registers in the packoffsets).
cbuffer VSConst : register(b0) {
  Matrix4x4 gMatViewProj : packoffset(c0);
  Matrix4x4 gMatProj : packoffset(c4);
  Matrix4x4C gOrthoMatrix : packoffset(c8);
  Matrix4x4 gWorldMatrix : packoffset(c12);
  float4 gT0Scaling : packoffset(c16);
  float4 gT1Scaling : packoffset(c17);
  float4 gMiscScaling : packoffset(c18);
  float4 gConst : packoffset(c19);
  float4 gCloudOffset : packoffset(c20);
  float4 gUVScroll : packoffset(c21);
  float4 gEyePosVS : packoffset(c22);
  Matrix4x4 gViewMatrix : packoffset(c23);
  float4 gEyeDirVS : packoffset(c27);
  float4 gFogColorVS : packoffset(c28);
  FogParams gFogParamsVS : packoffset(c29);
  FogWoobily gFogWoobilyVS : packoffset(c30);
  SpookyTextureOffsets gSpookyTextureOffsets : packoffset(c31);
  float4 gSpookyRenderTargetSize : packoffset(c35);
  float4 gConstColor : packoffset(c36);
  EdgeGlowParams gEdgeGlowParams : packoffset(c37);
  ScalerParams gScalerParams : packoffset(c39);
  FloatyParams gFloatyParams : packoffset(c41);
  float4 gOrthoScaling : packoffset(c47);
  SpotLightConeParams gSpotLightConeParams : packoffset(c48);
  BoxParams gBoxParams : packoffset(c52);
  Matrix4x4 gOrtho3DMatrix : packoffset(c54);
  Matrix3x4 gBones[60] : packoffset(c58);  // 180 registers
};

cbuffer VSFrameConst : register(b1) {
  Matrix4x4 ViewMatrix : packoffset(c0);
  Matrix4x4 ProjMatrix : packoffset(c4);
  Matrix4x4 ViewProjMatrix : packoffset(c8);
  float4 EyePos : packoffset(c12);
  float4 EyeDir : packoffset(c13);
  Matrix4x4C OrthoMatrix : packoffset(c14);
  float4 OrthoScaling : packoffset(c18);
};

cbuffer VSPhongConst : register(b2) {
  VSPhongParams gPhongConsts[kMaxVSPhongConsts] : packoffset(c0);
};

cbuffer VSBoneConst : register(b3) {
  Matrix3x4 Bones[kMaxBonesPerBuffer] : packoffset(c0);
};

cbuffer GSConst : register(b0) {
  Matrix4x4 GSWorldMatrix : packoffset(c0);
  Matrix4x4 GSViewMatrix : packoffset(c4);
  Matrix4x4 GSProjMatrix : packoffset(c8);
  Matrix4x4 GSWorldViewProjMatrix : packoffset(c12);
  Matrix4x4 GSBillboardMatrix : packoffset(c16);
  float4 GSEyePos : packoffset(c20);
  float4 GSTime : packoffset(c21);
  HeatShimmerParamsGS GSHeatShimmerParams : packoffset(c22);
};

cbuffer PSConst : register(b0) {
  LightSource gLight[kMaxLight] : packoffset(c0);
  Matrix4x4 gShadowsViewProj[4] : packoffset(c16);
  float4 gEyePosPS : packoffset(c32);
  Material gMaterial : packoffset(c33);
  AlphaTest gAlphaTest : packoffset(c34);
  float4 gNodeAlpha : packoffset(c35);
  float4 gAmbientColor : packoffset(c36);
  int4 gLightType : packoffset(c37);
  float4 gPhongDiffuseColor : packoffset(c38);
  float4 gPhongAmbientColor : packoffset(c39);
  float4 gPhongSpecularColor : packoffset(c40);
  float4 gPhongEmissiveColor : packoffset(c41);
  float4 gPhongSpecularPower : packoffset(c42);
  int4 gShadowTypes : packoffset(c43);
  float4 gFogColor : packoffset(c44);
  FogParams gFogParams : packoffset(c45);
  float4 gFogZoneColor : packoffset(c46);
  FogZoneParams gFogZoneParams : packoffset(c47);
  RenderFeatures gFeatures : packoffset(c49);
  WaterParams gWaterParams : packoffset(c51);
  HeatShimmerParamsPS PSHeatShimmerParams : packoffset(c56);
  SubRegionParams PSSubRegionParams : packoffset(c59);
  float4 PSGamma : packoffset(c60);
  ShadowParams gShadowParams[kMaxShadows] : packoffset(c61);
};

cbuffer PSLightsConst : register(b1) {
  LightSource PSLights[kMaxTotalLights] : packoffset(c0);
};

cbuffer PSGaussianConst : register(b2) {
  GuassianParams GaussianParams : packoffset(c0);
};

// Texture registers.
Texture2D gDiffuseTexture : register(t0);
Texture2D gDetailTexture : register(t1);
Texture2D gNormalTexture : register(t2);
TextureCube gEnvironmentTexture : register(t3);
Texture2D gSpecularTexture : register(t4);
Texture2D gEmissiveTexture : register(t5);
Texture2D gLightMapTexture : register(t6);
Texture2D gShadowMap0 : register(t7);
Texture2D gShadowMap1 : register(t8);
Texture2D gShadowMap2 : register(t9);
Texture2D gShadowMap3 : register(t10);
Texture3D gNoiseTexture : register(t15);

// Sampler registers: s0 linear; s7-s10 point-filtered and clamped, for the shadow maps.
SamplerState gLinearSampler : register(s0);
SamplerState gShadowSampler0 : register(s7);
SamplerState gShadowSampler1 : register(s8);
SamplerState gShadowSampler2 : register(s9);
SamplerState gShadowSampler3 : register(s10);

// Vertex input of the techniques drawn with position, colour and one set of texture
// coordinates (BasicOneTexture, BasicNoTexture, BoatWake, Spooky, ...).
struct PositionColourUVInput {
  float3 position : POSITION;
  float4 colour : COLOR;
  float2 uv0 : TEXCOORD0;
};

// Vertex input of position and colour only (Box, Bounds).
struct PositionColourInput {
  float3 position : POSITION;
  float4 colour : COLOR;
};

// Vertex input of the lit-mesh layout (Phong, NoTexture, FogZone, ...).
struct MeshInput {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float3 tangent : TANGENT;
  float4 colour : COLOR;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
};

// The interface between the simple vertex shaders and the simple pixel shaders. GL matches
// vertex outputs to pixel inputs by order, so both sides use this one declaration.
struct BasicPixelInput {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float2 uv0 : TEXCOORD0;
  float2 uv1 : TEXCOORD1;
};

#endif  // SHADER_COMMON_HLSL
