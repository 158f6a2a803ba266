# World, bog, water, sky, fog-zone and hidden-path shaders.
list(APPEND TORVA_BUILTIN_SHADERS
  WorldBasic            WorldBasicVS            vs
  WorldPS               WorldPS                 ps
  WorldAlphaTestPS      WorldAlphaTestPS        ps
  WorldNoTextureVS      WorldNoTextureVS        vs
  BogVS                 BogVS                   vs
  BogPS                 BogPS                   ps
  Water                 WaterVS                 vs
  Water                 WaterPS                 ps
  CloudLayer            CloudLayerVS            vs
  DayNightSky           DayNightSkyVS           vs
  HiddenPathVS          HiddenPathVS            vs
  HiddenPathPS          HiddenPathPS            ps
  FogZoneVS             FogZoneVS               vs
  FogZonePS             FogZonePS               ps
  BoatWakeVS            BoatWakeVS              vs
)
