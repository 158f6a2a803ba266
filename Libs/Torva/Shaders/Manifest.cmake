# Built-in shaders: one line per shader: source file (in Source/DX11, without .hlsl), entry
# point, stage (vs, ps, gs). Every Manifest*.cmake in this folder adds its own lines.
list(APPEND TORVA_BUILTIN_SHADERS
  Basic                 BasicOneTextureVS       vs
  Basic                 BasicOneTexturePS       ps
  Basic                 BasicTwoTextureVS       vs
  Basic                 BasicTwoTexturePS       ps
  Basic                 BasicNoTextureVS        vs
  Basic                 BasicNoTexturePS        ps
  Orthographic          OrthographicVS          vs
  Ortho3DNoTextureVS    Ortho3DNoTextureVS      vs
  Ortho3DOneTextureVS   Ortho3DOneTextureVS     vs
  NoTextureVS           NoTextureVS             vs
  NoTexturePS           NoTexturePS             ps
  BoxVS                 BoxVS                   vs
  BoxPS                 BoxPS                   ps
  BoundsVS              BoundsVS                vs
  # Read one member of every constant buffer, so their blobs carry the full layouts for tests.
  ConstantLayoutProbe   ConstantLayoutProbeVS   vs
  ConstantLayoutProbe   ConstantLayoutProbeGS   gs
  ConstantLayoutProbe   ConstantLayoutProbePS   ps
)
