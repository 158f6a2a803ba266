# Sprite, billboard, heat-shimmer, spooky, spotlight-cone, floaty-bits and post shaders.
list(APPEND TORVA_BUILTIN_SHADERS
  PointSprite           PointSpriteVS           vs
  PointSprite           PointSpritePS           ps
  Billboard             BillboardVS             vs
  Billboard             BillboardFixedNormalsVS vs
  Billboard             BillboardPS             ps
  Billboard1VS          Billboard1VS            vs
  Billboard1GS          Billboard1GS            gs
  Billboard1PS          Billboard1PS            ps
  HeatShimmerVS         HeatShimmerVS           vs
  HeatShimmerGS         HeatShimmerGS           gs
  HeatShimmerPS         HeatShimmerPS           ps
  SpookyVS              SpookyVS                vs
  SpookyPS              SpookyPS                ps
  SpookyBlurVS          SpookyBlurVS            vs
  SpookyBlurPS          SpookyBlurPS            ps
  SpotlightConeVS       SpotlightConeVS         vs
  SpotlightConePS       SpotlightConePS         ps
  SpotlightEndCapPS     SpotlightEndCapPS       ps
  FloatyBitsVS          FloatyBitsVS            vs
  FloatyBitsPS          FloatyBitsPS            ps
  GaussianBlurPS        GaussianBlurPS          ps
  SubRegionPS           SubRegionPS             ps
  GammaPS               GammaPS                 ps
)
