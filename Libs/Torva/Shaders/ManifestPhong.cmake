# Lit meshes: per-draw and instanced Phong, their shadow-map pass and the skinned outline shaders.
list(APPEND TORVA_BUILTIN_SHADERS
  PhongVS                   PhongVS                   vs
  PhongPS                   PhongPS                   ps
  PhongWeightedVS           PhongWeightedVS           vs
  PhongShadowMapVS          PhongShadowMapVS          vs
  PhongShadowMapPS          PhongShadowMapPS          ps
  PhongWeightedShadowMapVS  PhongWeightedShadowMapVS  vs
  NoTextureWeightedVS       NoTextureWeightedVS       vs
  OptimizedPhongWeightedVS  OptimizedPhongWeightedVS  vs
  OptimizedPhongPS          OptimizedPhongPS          ps
  EdgeGlowWeightedVS        EdgeGlowWeightedVS        vs
  EdgeGlowPS                EdgeGlowPS                ps
  ScalerWeightedVS          ScalerWeightedVS          vs
)
