// Reads one member of every constant buffer so each compiled probe carries the full layout
// of its stage's buffers; tests compare those layouts with the engine's constant tables.
#include "ShaderCommon.hlsl"

struct ProbeVertex {
  float4 position : SV_Position;
};

ProbeVertex ConstantLayoutProbeVS(float3 position : POSITION) {
  ProbeVertex output;
  output.position = mul(float4(position, 1.0), gMatViewProj) + EyePos + gPhongConsts[0].t0Scaling +
                    float4(Bones[0][0].xyz, 0.0);
  return output;
}

[maxvertexcount(1)]
void ConstantLayoutProbeGS(point ProbeVertex input[1], inout PointStream<ProbeVertex> stream) {
  ProbeVertex output;
  output.position = input[0].position + GSEyePos;
  stream.Append(output);
}

float4 ConstantLayoutProbePS(ProbeVertex input) : SV_Target {
  return input.position + gEyePosPS + PSLights[0].colour + GaussianParams.kernel[0];
}
