#pragma once

// Texture descriptions, text data, built into uncompressed DDS images (32-bit A8R8G8B8 with a
// full mip chain) and animated-texture descriptors.
//
// ".dds.tdf": the size, then drawing steps applied in the order written, each over the last:
//   Width = 64;  Height = 64;      the size of the top level; taken from the first Image when
//                                  absent
//   Mips = 0;                      levels to write: 0 (the default) is the whole chain down
//                                  to 1x1, 1 only the top level
//   Cube = 1;                      six faces (square): the steps at the top paint every face,
//                                  then six [Face] sections (+X -X +Y -Y +Z -Z) paint each
//   Fill = r g b [a];              colours are 0..255, alpha 255 when not given
//   Checker = cell  r g b a  r g b a;
//   GradientX = r g b a  r g b a;  left to right; GradientY top to bottom
//   Rect = x y w h  r g b a;       blended over by its alpha
//   Disc = cx cy radius  r g b a;  blended over, with a one-texel soft edge
//   Noise = seed amount;           adds a fixed pseudo-random -amount..amount to r, g and b
//   Image = name.ppm;              a PPM (P3/P6) or PGM (P2/P5) beside the description, the
//                                  texture's size: sets r, g and b (grey for a PGM), alpha 255
//   AlphaImage = name.pgm;         sets alpha from a PGM's grey
// An image with any texel below alpha 255 is marked translucent (fourth capability word 8).
//
// ".atf.tdf": the descriptor as the texture cache reads it, checked:
//   formatString = water%02d.dds;  exactly one integer conversion
//   animationFile = waterFlow;     the clip whose track 0 translation x picks the frame
//   startFrame = 0;  endFrame = 7; at most 1024 frames

#include <cstdint>
#include <string>
#include <vector>

#include "tools/databuild/DataBuilder.h"

// One RGBA8 picture, rows top to bottom, four bytes a texel in r, g, b, a order.
struct TexturePicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// Faces (1, or 6 for a cube), each a list of levels from the top one down.
struct TextureImage {
  std::vector<std::vector<TexturePicture>> faces;
  bool cube = false;
};

// The next level down: each texel the mean of the 2x2 block above it (edges clamped).
TexturePicture HalveTexturePicture(const TexturePicture& picture);
// The DDS bytes of the image (legacy A8R8G8B8, every face's levels one after another).
std::vector<std::uint8_t> WriteTextureDds(const TextureImage& image);

// Reads a PPM or PGM image; false with a reason when it is not one we read.
bool ReadNetpbm(const std::string& path, TexturePicture& picture, bool& grey, std::string& error);

bool BuildDdsTexture(const TextData& description, const DataBuildSource& source, std::vector<std::uint8_t>& out,
                     DataBuildError& error);
bool BuildAnimatedTextureDescriptor(const TextData& description, const DataBuildSource& source,
                                    std::vector<std::uint8_t>& out, DataBuildError& error);

// ".dds.tdf" -> ".dds" and ".atf.tdf" -> ".atf".
void RegisterTextureBuilders(DataBuilderRegistry& registry);
