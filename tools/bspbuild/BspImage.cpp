/*
 * Writes the parts of a tree image to a byte array through a small little-endian writer. The
 * header carries the four list sizes but not the node count, and the lists follow in a fixed order
 * without padding.
 */
#include "tools/bspbuild/BspImage.h"

#include <bit>

namespace {

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  // Low byte first on any host: 0x1234 becomes 34 12.
  void U16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
      out_.push_back(static_cast<uint8_t>(v >> shift));
    }
  }
  // Copies the bit pattern, so the float is stored exactly, -0.0 included.
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace

std::vector<uint8_t> BspImage::Serialize() const {
  std::vector<uint8_t> out;
  // The header is 32 bytes: the four letters and seven words. The factors are record sizes and
  // must follow the writes below.
  out.reserve(32 + planes.size() * 16 + triangles.size() * 20 + points.size() * 12 +
              indexWords.size() * 4 + nodes.size() * 12);
  Writer w(out);
  for (char c : {'B', 'S', 'P', ' '}) {
    w.U8(static_cast<uint8_t>(c));
  }
  w.U32(version);
  w.U32(0);
  w.U32(static_cast<uint32_t>(planes.size()));
  w.U32(static_cast<uint32_t>(triangles.size()));
  w.U32(static_cast<uint32_t>(points.size()));
  w.U32(static_cast<uint32_t>(indexWords.size()));
  w.U32(0);
  for (const Vector4& p : planes) {
    w.F32(p.x);
    w.F32(p.y);
    w.F32(p.z);
    w.F32(p.w);
  }
  for (const Triangle& t : triangles) {
    w.U32(t.points[0]);
    w.U32(t.points[1]);
    w.U32(t.points[2]);
    w.U32(t.plane);
    w.U32(t.flags);
  }
  for (const Vector3& p : points) {
    w.F32(p.x);
    w.F32(p.y);
    w.F32(p.z);
  }
  for (uint32_t word : indexWords) {
    w.U32(word);
  }
  for (const Node& n : nodes) {
    w.U16(n.count);
    w.U16(n.front);
    w.U32(n.first);
    w.U32(n.back);
  }
  return out;
}
