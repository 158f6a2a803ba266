/*
 * Turns the text description of a model into a ModelBuilder and, for the data build, into the
 * finished image. Reader goes through materials, bones, locators and meshes in that order, because
 * meshes refer to materials and bones by name. Shapes become grids that StripMesh appends to the
 * model's one vertex array and joins into one triangle strip per mesh. The finished vertices are
 * then bound to bones, and collision trees, boxes and the bounding cylinder are derived from them.
 * The first problem ends the reading with a Failure that carries a line and a message.
 */
#include "tools/modelbuild/ModelDescription.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string_view>

#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "tools/bspbuild/BspBuilder.h"
#include "tools/modelbuild/DescriptionText.h"

namespace {

using namespace description_text;

constexpr float kPi = std::numbers::pi_v<float>;
// With at most 65535 vertices the highest index is 65534, so a strip never holds the index 0xFFFF.
constexpr uint32_t kMaxVertices = 0xFFFF;
// The shared skin-constant array holds this many bones.
constexpr size_t kMaxSkinnedBones = 60;
constexpr uint8_t kMirrorFlag = 2;

// One mesh's strip, joined from the strips of its shapes with degenerate triangles.
class StripMesh {
 public:
  // The vertex array is shared by all meshes of the model, so the indices made here count from the
  // model's first vertex. With inside set the normals are reversed, and Append then winds the
  // faces to match them.
  StripMesh(std::vector<ModelBuilder::Vertex>& vertices, const ModelBuilder::Vertex& prototype, bool inside)
      : vertices_(vertices), prototype_(prototype), inside_(inside) {}

  // A grid of (rows + 1) x (columns + 1) vertices; point(i, j) and normal(i, j) for row i,
  // column j; u = j / columns, v = i / rows, times the tiling.
  void Grid(int rows, int columns, const std::function<Vector3(int, int)>& point,
            const std::function<Vector3(int, int)>& normal, float tilesU = 1.0f, float tilesV = 1.0f) {
    // A closed surface still gets a separate last column, since its points need u = tilesU where
    // the first column has u = 0. Rows and columns must be at least 1, as both are divided by.
    std::vector<std::vector<uint16_t>> index(rows + 1, std::vector<uint16_t>(columns + 1));
    for (int i = 0; i <= rows; ++i) {
      for (int j = 0; j <= columns; ++j) {
        ModelBuilder::Vertex v = prototype_;
        v.position = point(i, j);
        const Vector3 n = normal(i, j);
        v.normal = inside_ ? -n : n;
        // The tangent follows the row towards the next column; the last column has none and looks
        // back instead. At a pole the whole row is one point, so the difference has no length to
        // normalise and the x axis stands in.
        const Vector3 along = j < columns ? point(i, j + 1) - v.position : v.position - point(i, j - 1);
        v.tangent = along.LengthSquared() > 1e-12f ? along.Normalized() : Vector3(1.0f, 0.0f, 0.0f);
        // With 4 columns and tilesU 2, column 3 gets u = 2 * 3 / 4 = 1.5. Both coordinate sets
        // receive the same values.
        v.uv0[0] = v.uv1[0] = tilesU * static_cast<float>(j) / static_cast<float>(columns);
        v.uv0[1] = v.uv1[1] = tilesV * static_cast<float>(i) / static_cast<float>(rows);
        index[i][j] = Add(v);
      }
    }
    // A strip zigzags between row i and the row after it, so it has 2 * (columns + 1) indices; a 1
    // x 1 grid gives four indices and two triangles.
    for (int i = 0; i < rows; ++i) {
      std::vector<uint16_t> strip;
      for (int j = 0; j <= columns; ++j) {
        strip.push_back(index[i][j]);
        strip.push_back(index[i + 1][j]);
      }
      Append(strip);
    }
  }

  const std::vector<uint16_t>& Indices() const { return indices_; }
  bool Overflowed() const { return overflow_; }

 private:
  uint16_t Add(const ModelBuilder::Vertex& v) {
    // A vertex too many is dropped and index 0 returned in its place. The flag keeps Append from
    // using such indices, and ReadMeshes fails on it once the shapes are done.
    if (vertices_.size() >= kMaxVertices) {
      overflow_ = true;
      return 0;
    }
    vertices_.push_back(v);
    return static_cast<uint16_t>(vertices_.size() - 1);
  }

  // Joins a strip so that its faces point along its vertices' normals: the parity of its
  // first proper triangle is chosen to match.
  void Append(const std::vector<uint16_t>& strip) {
    if (overflow_) return;
    bool odd = false;
    // Triangles without area say nothing about direction and are passed over. In a cylinder's
    // lower cap triangle 0 is centre, rim, centre, so triangle 1 decides. If the whole strip is
    // flat, the parity stays even.
    for (size_t k = 0; k + 2 < strip.size(); ++k) {
      const Vector3& a = vertices_[strip[k]].position;
      const Vector3& b = vertices_[strip[k + 1]].position;
      const Vector3& c = vertices_[strip[k + 2]].position;
      Vector3 face = (b - a).Cross(c - a);
      if (face.LengthSquared() <= 1e-18f) continue;
      // Winding alternates along a strip, so an odd triangle's face is flipped back before it is
      // compared with the normals.
      if (k % 2 == 1) face = -face;
      const Vector3 normals = vertices_[strip[k]].normal + vertices_[strip[k + 1]].normal + vertices_[strip[k + 2]].normal;
      odd = face.Dot(normals) < 0.0f;
      break;
    }
    const size_t wanted = odd ? 1 : 0;
    // Repeating the last index and the new strip's first one makes only triangles with two equal
    // corners, which join the strips without drawing anything.
    if (!indices_.empty()) {
      indices_.push_back(indices_.back());
      indices_.push_back(strip.front());
    }
    // One more repeat shifts the strip to the parity it needs. For a box with volume the first
    // face wants odd, so it starts at position 1 and ends at 5 indices; two joining indices make
    // 7, and the second face wants even, so one more puts its start at 8.
    if (indices_.size() % 2 != wanted) indices_.push_back(strip.front());
    indices_.insert(indices_.end(), strip.begin(), strip.end());
  }

  std::vector<ModelBuilder::Vertex>& vertices_;
  ModelBuilder::Vertex prototype_;
  bool inside_;
  bool overflow_ = false;
  std::vector<uint16_t> indices_;
};

void AddBox(StripMesh& mesh, const std::vector<float>& f) {
  // The two corners may be given in either order.
  const float lo[3] = {std::min(f[0], f[3]), std::min(f[1], f[4]), std::min(f[2], f[5])};
  const float hi[3] = {std::max(f[0], f[3]), std::max(f[1], f[4]), std::max(f[2], f[5])};
  // Each face: the axis it faces along, the side, and the two axes that span it.
  for (int axis = 0; axis < 3; ++axis) {
    // The axes are taken in a cycle, so for axis 1 (y) u is z and v is x. The winding this gives
    // differs between the two sides; Append settles it from the normal.
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    for (const float side : {1.0f, -1.0f}) {
      auto point = [&](int i, int j) {
        float p[3];
        p[axis] = side > 0.0f ? hi[axis] : lo[axis];
        p[u] = j == 0 ? lo[u] : hi[u];
        p[v] = i == 0 ? lo[v] : hi[v];
        return Vector3(p[0], p[1], p[2]);
      };
      float n[3] = {0.0f, 0.0f, 0.0f};
      n[axis] = side;
      const Vector3 normal(n[0], n[1], n[2]);
      // A face has four vertices of its own, 24 for the box, because a corner shared between faces
      // could not hold three different normals.
      mesh.Grid(1, 1, point, [&](int, int) { return normal; });
    }
  }
}

// Rings of a surface of revolution about the vertical axis through `base`: row i has
// radius(i) at height(i) with the outward normal (normalRadial(i) x, normalUp(i), ...).
void AddRevolution(StripMesh& mesh, const Vector3& base, int rows, int sides, const std::function<float(int)>& radius,
                   const std::function<float(int)>& height, const std::function<Vector3(int)>& normal,
                   float tilesU = 1.0f, float tilesV = 1.0f) {
  // The last column wraps to angle 0, so both ends of the seam are exactly the same point; the
  // sine of a float 2 pi is not exactly 0 and would leave a tiny gap. Angle 0 points along +z and
  // a quarter turn along +x.
  auto angle = [&](int j) { return 2.0f * kPi * static_cast<float>(j % sides) / static_cast<float>(sides); };
  mesh.Grid(
      rows, sides,
      [&](int i, int j) {
        return base + Vector3(radius(i) * std::sin(angle(j)), height(i), radius(i) * std::cos(angle(j)));
      },
      [&](int i, int j) {
        const Vector3 n = normal(i);  // x: radial part, y: up part
        return Vector3(n.x * std::sin(angle(j)), n.y, n.x * std::cos(angle(j)));
      },
      tilesU, tilesV);
}

// cos(pi / 2) is not quite 0 in floats: a pole must be one point, or its tiny ring (turned
// inside out when negative) would count as faces.
float CosLatitude(float latitude) {
  const float c = std::cos(latitude);
  return std::abs(c) < 1e-6f ? 0.0f : c;
}

// The base point is the centre of the bottom, so the wall runs from base.y to base.y + h. Wall and
// caps are separate grids to keep the rim's edge sharp in the shading. With 8 sides each of the
// three has 2 * 9 vertices, 54 in all.
void AddCylinder(StripMesh& mesh, const Vector3& base, float r, float h, int sides) {
  AddRevolution(mesh, base, 1, sides, [&](int) { return r; }, [&](int i) { return i * h; },
                [](int) { return Vector3(1.0f, 0.0f, 0.0f); });
  // Caps: from the rim in to the centre on top, and out from the centre below.
  AddRevolution(mesh, base, 1, sides, [&](int i) { return i == 0 ? r : 0.0f; }, [&](int) { return h; },
                [](int) { return Vector3(0.0f, 1.0f, 0.0f); });
  AddRevolution(mesh, base, 1, sides, [&](int i) { return i == 0 ? 0.0f : r; }, [](int) { return 0.0f; },
                [](int) { return Vector3(0.0f, -1.0f, 0.0f); });
}

// Two half spheres joined by a cylinder: rows 0..rings the lower half, rings+1..2 rings+1 the upper.
void AddCapsule(StripMesh& mesh, const Vector3& base, float r, float h, int sides, int rings) {
  // A height below 2 r leaves no straight part, and the shape is then a sphere 2 r high, whatever
  // h says: r = 1 with h = 1 is 2 high.
  const float straight = std::max(h - 2.0f * r, 0.0f);
  auto latitude = [&](int i) {
    // The equator is used for two rows, one for each half, and the band between them is the
    // cylinder. With r = 1, h = 5 and 4 rings, rows 4 and 5 both have latitude 0 but lie at
    // heights 1 and 4, and row 9 is the top at 5.
    const int k = i <= rings ? i : i - 1;
    return -0.5f * kPi + kPi * static_cast<float>(k) / static_cast<float>(2 * rings);
  };
  auto centre = [&](int i) { return i <= rings ? r : r + straight; };
  AddRevolution(mesh, base, 2 * rings + 1, sides, [&](int i) { return r * CosLatitude(latitude(i)); },
                [&](int i) { return centre(i) + r * std::sin(latitude(i)); },
                [&](int i) { return Vector3(CosLatitude(latitude(i)), std::sin(latitude(i)), 0.0f); });
}

void AddDome(StripMesh& mesh, const Vector3& base, float r, float h, int sides, int rings, float tilesU,
             float tilesV) {
  // Rows climb from the rim at latitude 0 to the top at a quarter turn. The sine is scaled by h
  // and the cosine by r, so the dome may be flatter or steeper than a half sphere. Nothing closes
  // it below.
  auto latitude = [&](int i) { return 0.5f * kPi * static_cast<float>(i) / static_cast<float>(rings); };
  AddRevolution(mesh, base, rings, sides, [&](int i) { return r * CosLatitude(latitude(i)); },
                [&](int i) { return h * std::sin(latitude(i)); },
                [&](int i) {
                  // The ellipsoid's gradient: (x / r^2, y / h^2).
                  const Vector3 n(CosLatitude(latitude(i)) / r, std::sin(latitude(i)) / h, 0.0f);
                  return n.Normalized();
                },
                tilesU, tilesV);
}

void AddPlane(StripMesh& mesh, const std::vector<float>& f) {
  const float tilesU = f.size() > 5 ? f[5] : 1.0f;
  const float tilesV = f.size() > 6 ? f[6] : 1.0f;
  // The values come as minx minz maxx maxz y. Columns run along x and rows along z, so tilesU
  // repeats the texture along x and tilesV along z.
  mesh.Grid(
      1, 1, [&](int i, int j) { return Vector3(j == 0 ? f[0] : f[2], f[4], i == 0 ? f[1] : f[3]); },
      [](int, int) { return Vector3(0.0f, 1.0f, 0.0f); }, tilesU, tilesV);
}

// Holds references to the description, its text and the model, so all three must outlive it. The
// vectors positions_ and collision_ run parallel to the model's bones, and materialNames_ to its
// materials.
class Reader {
 public:
  Reader(const TextData& description, const std::string& text, ModelBuilder& model)
      : root_(description), lines_(text), model_(model) {}

  std::optional<Failure> Read() {
    // Unknown top-level keys and sections are refused before anything is read, so a misspelt
    // section is reported instead of being silently left out.
    for (const TextDataValue* value : root_.GetValues()) {
      if (!Same(value->GetName(), "Cylinder")) return Failure{lines_.Of({}, value->GetName()), "unknown key \"" + value->GetName() + "\""};
    }
    for (const auto& child : root_.GetChildren()) {
      const std::string& name = child->GetName();
      if (!Same(name, "Materials") && !Same(name, "Bones") && !Same(name, "Locators") && !Same(name, "Meshes")) {
        return Failure{lines_.Of({name}), "unknown section [" + name + "]"};
      }
    }
    if (auto failure = ReadMaterials()) return failure;
    if (auto failure = ReadBones("Bones")) return failure;
    // The count is taken between the two groups because both go into one list. With 3 bones and 2
    // locators, indices 0 to 2 are skinned and 3 and 4 are locators; ReadMeshes relies on this
    // split to keep meshes off locators.
    model_.skinnedBones = static_cast<uint16_t>(model_.bones.size());
    if (model_.bones.size() > kMaxSkinnedBones) {
      return Failure{lines_.Of({"Bones"}), "more than " + std::to_string(kMaxSkinnedBones) + " bones"};
    }
    if (auto failure = ReadBones("Locators")) return failure;
    model_.locatorBones = static_cast<uint16_t>(model_.bones.size() - model_.skinnedBones);
    if (auto failure = ReadMeshes()) return failure;
    // Trees and boxes need the vertices in their final places and already bound to bones, so they
    // come after all meshes. Measure must precede ReadCylinder, which falls back on the model's
    // box.
    if (auto failure = BuildTrees()) return failure;
    Measure();
    return ReadCylinder();
  }

 private:
  const TextData* Section(std::string_view name) const { return root_.FindSection(name, true); }

  std::optional<Failure> ReadMaterials() {
    const TextData* materials = Section("Materials");
    if (materials == nullptr) return std::nullopt;
    for (const auto& section : materials->GetChildren()) {
      ModelBuilder::Material m;
      // Both arrays list the textures in the same order, since a match at i in kNames writes
      // through names[i].
      std::string* names[7] = {&m.base, &m.detail, &m.bumpmap, &m.envmap, &m.reflectmap, &m.lightmap, &m.emissivemap};
      static const char* const kNames[7] = {"base", "detail", "bumpmap", "envmap", "reflectmap", "lightmap", "emissivemap"};
      static const char* const kColours[5] = {"diffuseColor", "ambientColor", "specularColor", "emissiveColor",
                                              "reflectiveColor"};
      for (const TextDataValue* value : section->GetValues()) {
        const std::string& key = value->GetName();
        const std::string& text = value->GetText();
        const int line = lines_.Of({"Materials", section->GetName()}, key);
        bool known = false;
        for (int i = 0; i < 7; ++i) {
          if (Same(key, kNames[i])) {
            *names[i] = text;
            known = true;
          }
        }
        for (int i = 0; i < 5; ++i) {
          if (!Same(key, kColours[i])) continue;
          const auto colour = Unsigned(text, 0xFFFFFFFFu);
          if (!colour) return Failure{line, key + " is not a colour 0xAARRGGBB"};
          m.colours[i] = *colour;
          known = true;
        }
        if (known) continue;
        if (Same(key, "blend")) {
          // Here 16 is the highest value allowed, not a number base.
          const auto blend = Unsigned(text, 16);
          if (!blend) return Failure{line, "blend is not a blend mode 0 to 16"};
          m.blend = static_cast<uint16_t>(*blend);
        } else if (Same(key, "reflectivity") || Same(key, "specularPower")) {
          const auto f = Floats(text, 1);
          if (!f) return Failure{line, key + " is not a number"};
          (Same(key, "reflectivity") ? m.reflectivity : m.specularPower) = (*f)[0];
        } else if (Same(key, "UVRate1") || Same(key, "UVRate2")) {
          const auto f = Floats(text, 2);
          if (!f) return Failure{line, key + " needs two numbers"};
          // UVRate1 fills the first pair of the four rates and UVRate2 the second.
          const int at = Same(key, "UVRate1") ? 0 : 2;
          m.uvRates[at] = (*f)[0];
          m.uvRates[at + 1] = (*f)[1];
        } else {
          return Failure{line, "unknown material key \"" + key + "\""};
        }
      }
      // The name is stored at the same position as the record, which is how a mesh's Material name
      // becomes a slot number.
      materialNames_.push_back(section->GetName());
      model_.materials.push_back(m);
    }
    return std::nullopt;
  }

  // Names match whatever their case, so "Hip" and "hip" count as one bone. Only bones read so far
  // are found, and ReadBones uses that to demand parents before children.
  std::optional<int> FindBoneIndex(std::string_view name) const {
    for (size_t i = 0; i < model_.bones.size(); ++i) {
      if (Same(model_.bones[i].name, name)) return static_cast<int>(i);
    }
    return std::nullopt;
  }

  std::optional<Failure> ReadBones(const char* group) {
    const TextData* bones = Section(group);
    if (bones == nullptr) return std::nullopt;
    for (const auto& section : bones->GetChildren()) {
      if (FindBoneIndex(section->GetName())) {
        // Occurrence 1 points the message at the second use of the name, not at the first.
        return Failure{lines_.Of({group}, section->GetName(), 1), "bone \"" + section->GetName() + "\" given twice"};
      }
      ModelBuilder::Bone bone;
      bone.name = section->GetName();
      Vector3 position;
      uint32_t collision = 0;
      for (const TextDataValue* value : section->GetValues()) {
        const std::string& key = value->GetName();
        const int line = lines_.Of({group, section->GetName()}, key);
        if (Same(key, "Parent")) {
          // The bone itself is not in the list yet, so a parent always has a lower index than its
          // child and loops cannot arise. Without the key the parent stays 0xFFFF. A locator may
          // name a skinned bone, as those were read first.
          const auto parent = FindBoneIndex(value->GetText());
          if (!parent) return Failure{line, "parent \"" + value->GetText() + "\" is not a bone given before"};
          bone.parent = static_cast<uint16_t>(*parent);
        } else if (Same(key, "Position")) {
          const auto f = Floats(value->GetText(), 3);
          if (!f) return Failure{line, "Position needs three numbers"};
          position = Vector3((*f)[0], (*f)[1], (*f)[2]);
        } else if (Same(key, "Collision") && Same(group, "Bones")) {
          const auto flags = Unsigned(value->GetText(), 0xFFFFFFFFu);
          if (!flags) return Failure{line, "Collision is not a flag number"};
          collision = *flags;
        } else {
          return Failure{line, "unknown bone key \"" + key + "\""};
        }
      }
      // Position is in model space and is not added to the parent's: a child at height 2 under a
      // parent at height 1 is bound at 2, not 3. As the bind matrix is a plain move, its inverse
      // is the move back.
      bone.bind = Matrix4::FromTranslation(position);
      bone.inverseBind = Matrix4::FromTranslation(-position);
      // These three additions belong together, or positions and flags would be looked up under the
      // wrong bone index.
      positions_.push_back(position);
      collision_.push_back(collision);
      model_.bones.push_back(bone);
    }
    return std::nullopt;
  }

  std::optional<Failure> ReadMeshes() {
    const TextData* meshes = Section("Meshes");
    if (meshes == nullptr) return std::nullopt;
    for (const auto& section : meshes->GetChildren()) {
      const std::string& name = section->GetName();
      auto at = [&](std::string_view key, int occurrence = 0) { return lines_.Of({"Meshes", name}, key, occurrence); };
      ModelBuilder::Mesh mesh;
      ModelBuilder::Vertex prototype;
      bool inside = false;
      char axis = 'y';
      float turn = 0.0f;
      std::vector<int> chain;
      // A mesh that names neither Bone nor Chain follows bone 0, and one without a Material uses
      // slot 0.
      int bone = 0;
      // Settings first, so that they apply to every shape whatever the order.
      for (const TextDataValue* value : section->GetValues()) {
        const std::string& key = value->GetName();
        const std::string& text = value->GetText();
        if (Same(key, "Material")) {
          const auto slot = std::find_if(materialNames_.begin(), materialNames_.end(),
                                         [&](const std::string& m) { return Same(m, text); });
          if (slot == materialNames_.end()) return Failure{at(key), "no material \"" + text + "\""};
          mesh.materialSlot = static_cast<uint16_t>(slot - materialNames_.begin());
        } else if (Same(key, "Bone")) {
          const auto index = FindBoneIndex(text);
          // Locators share the bone list, so a found name must also lie below the skinned count.
          if (!index || *index >= model_.skinnedBones) return Failure{at(key), "no bone \"" + text + "\""};
          bone = *index;
        } else if (Same(key, "Chain")) {
          for (const std::string& word : Words(text)) {
            const auto index = FindBoneIndex(word);
            if (!index || *index >= model_.skinnedBones) return Failure{at(key), "no bone \"" + word + "\""};
            // Strictly rising heights let Attach find the one pair that encloses a vertex and
            // divide by their distance without meeting 0.
            if (!chain.empty() && positions_[*index].y <= positions_[chain.back()].y) {
              return Failure{at(key), "the chain's bones must rise: \"" + word + "\" is not above the one before"};
            }
            chain.push_back(*index);
          }
          if (chain.empty()) return Failure{at(key), "an empty chain"};
        } else if (Same(key, "Colour") || Same(key, "VertexColour")) {
          const auto colour = Unsigned(text, 0xFFFFFFFFu);
          if (!colour) return Failure{at(key), key + " is not a colour 0xAARRGGBB"};
          (Same(key, "Colour") ? mesh.colour : prototype.colour) = *colour;
        } else if (Same(key, "Address")) {
          const auto f = Words(text);
          const auto u = f.size() == 2 ? Unsigned(f[0], 5) : std::nullopt;
          const auto v = f.size() == 2 ? Unsigned(f[1], 5) : std::nullopt;
          // Unsigned only bounds the value from above, so mode 0 has to be refused here.
          if (!u || !v || *u == 0 || *v == 0) return Failure{at(key), "Address needs two address modes 1 to 5"};
          mesh.addressU = static_cast<uint16_t>(*u);
          mesh.addressV = static_cast<uint16_t>(*v);
        } else if (Same(key, "Mirror") || Same(key, "Inside")) {
          const auto flag = Unsigned(text, 1);
          if (!flag) return Failure{at(key), key + " is 0 or 1"};
          if (Same(key, "Mirror")) mesh.flags = *flag ? kMirrorFlag : 0;
          else inside = *flag != 0;
        } else if (Same(key, "Axis")) {
          if (!Same(text, "x") && !Same(text, "y") && !Same(text, "z")) return Failure{at(key), "Axis is x, y or z"};
          // Lower case is stored because later tests compare with 'y' and 'z' directly, and the
          // text may say "Z".
          axis = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        } else if (Same(key, "Turn")) {
          const auto f = Floats(text, 1);
          if (!f || !std::isfinite((*f)[0])) return Failure{at(key), "Turn needs one angle in degrees"};
          turn = (*f)[0] * kPi / 180.0f;
        } else if (!IsShape(key)) {
          return Failure{at(key), "unknown mesh key \"" + key + "\""};
        }
      }
      // This can only be judged after the loop, since the two keys may come in either order.
      if (section->FindValue("Bone", true) && !chain.empty()) {
        return Failure{at("Chain"), "a mesh follows one Bone or a Chain, not both"};
      }

      // The array already holds the vertices of earlier meshes; the turn and the binding below
      // must start here and leave those alone.
      const size_t firstVertex = model_.vertices.size();
      // The prototype is copied at this point, so all settings must have been read.
      StripMesh strip(model_.vertices, prototype, inside);
      int shapes = 0;
      std::vector<int> seen(5, 0);
      for (const TextDataValue* value : section->GetValues()) {
        const std::string& key = value->GetName();
        if (!IsShape(key)) continue;
        // Shapes are counted by kind, so that an error in a mesh's second Box points at the second
        // Box line.
        const int occurrence = seen[ShapeIndex(key)]++;
        // Marks where this shape starts, so that laying it along another axis does not move the
        // shapes before it.
        const size_t shapeStart = model_.vertices.size();
        if (auto failure = AddShape(strip, key, value->GetText(), at(key, occurrence))) return failure;
        if (axis != 'y' && IsRound(key)) LayAlong(axis, model_.vertices, shapeStart, value->GetText());
        ++shapes;
      }
      if (shapes == 0) return Failure{at({}), "mesh \"" + name + "\" has no shape"};
      // Checked before the indices are used, because a dropped vertex was given index 0. Permitted
      // shape values can still reach this: a capsule with 256 sides and 128 rings needs 258 * 257
      // = 66306 vertices.
      if (strip.Overflowed()) return Failure{at({}), "more than 65535 vertices"};
      if (turn != 0.0f) TurnAboutY(turn, model_.vertices, firstVertex);
      // Binding uses a vertex's height, so it has to wait until round shapes have been laid down.
      // The turn about y leaves heights as they are.
      for (size_t i = firstVertex; i < model_.vertices.size(); ++i) Attach(model_.vertices[i], bone, chain);
      mesh.indices = strip.Indices();
      // The name takes the mesh's index from the current size, so it must be added before the mesh
      // is.
      model_.meshNames.emplace_back(static_cast<uint32_t>(model_.meshes.size()), name);
      model_.meshes.push_back(std::move(mesh));
    }
    return std::nullopt;
  }

  // The positions in this list matter: AddShape switches on 0 and 3, IsRound tests 1, 2 and 4, and
  // ReadMeshes keeps five counters.
  static constexpr const char* kShapes[5] = {"Box", "Cylinder", "Capsule", "Plane", "Dome"};
  static int ShapeIndex(std::string_view key) {
    for (int i = 0; i < 5; ++i) {
      if (Same(key, kShapes[i])) return i;
    }
    return -1;
  }
  static bool IsShape(std::string_view key) { return ShapeIndex(key) >= 0; }
  static bool IsRound(std::string_view key) { return ShapeIndex(key) == 1 || ShapeIndex(key) == 2 || ShapeIndex(key) == 4; }

  // Turns a round shape's vertices from standing along y to standing along x or z, about its
  // base point: a proper turn, so the strip's faces still point outwards.
  static void LayAlong(char axis, std::vector<ModelBuilder::Vertex>& vertices, size_t first, const std::string& text) {
    const auto f = Floats(text, 6, 1);
    if (!f) return;
    const Vector3 base((*f)[0], (*f)[1], (*f)[2]);
    // y to z: a quarter turn about x; y to x: a quarter turn back about z.
    const auto turn = [axis](const Vector3& v) {
      // The up direction (0, 1, 0) becomes (0, 0, 1) for z and (1, 0, 0) for x.
      return axis == 'z' ? Vector3(v.x, -v.z, v.y) : Vector3(v.y, -v.x, v.z);
    };
    for (size_t i = first; i < vertices.size(); ++i) {
      ModelBuilder::Vertex& v = vertices[i];
      v.position = base + turn(v.position - base);
      v.normal = turn(v.normal);
      v.tangent = turn(v.tangent);
    }
  }

  // Turns the mesh's vertices about the vertical through the model's origin, as a node's
  // rotation about y turns its heading (+z towards +x for a positive angle).
  static void TurnAboutY(float angle, std::vector<ModelBuilder::Vertex>& vertices, size_t first) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // At 90 degrees (0, 0, 1) goes to (1, 0, 0) and (1, 0, 0) to (0, 0, -1). Heights do not
    // change.
    const auto turn = [c, s](const Vector3& v) { return Vector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s); };
    for (size_t i = first; i < vertices.size(); ++i) {
      ModelBuilder::Vertex& v = vertices[i];
      v.position = turn(v.position);
      v.normal = turn(v.normal);
      v.tangent = turn(v.tangent);
    }
  }

  static std::optional<Failure> AddShape(StripMesh& strip, const std::string& key, const std::string& text, int line) {
    switch (ShapeIndex(key)) {
      case 0: {
        const auto f = Floats(text, 6);
        if (!f) return Failure{line, "Box needs minx miny minz maxx maxy maxz"};
        AddBox(strip, *f);
        return std::nullopt;
      }
      case 3: {
        const auto f = Floats(text, 5, 2);
        // Six values would be a tilesU without its tilesV.
        if (!f || f->size() == 6) return Failure{line, "Plane needs minx minz maxx maxz y [tilesU tilesV]"};
        AddPlane(strip, *f);
        return std::nullopt;
      }
      default:
        break;
    }
    // Cylinder, Capsule and Dome: x y z radius height sides [rings]; a dome may add its
    // tiling, tilesU tilesV (0 0 gives every vertex one texture coordinate, as a sky tinted
    // through its texture wants).
    const bool rings = !Same(key, "Cylinder");
    const bool tiled = Same(key, "Dome");
    // A cylinder takes exactly 6 numbers, a capsule 7, and a dome 7 or 9; a dome's 8 would be half
    // a tiling and is refused below.
    const auto f = Floats(text, rings ? 7 : 6, tiled ? 2 : 0);
    const std::string form = key + " needs x y z radius height sides" + (rings ? " rings" : "") +
                             (tiled ? " [tilesU tilesV]" : "");
    if (!f || f->size() == 8) return Failure{line, form};
    const float tilesU = f->size() == 9 ? (*f)[7] : 1.0f;
    const float tilesV = f->size() == 9 ? (*f)[8] : 1.0f;
    const float r = (*f)[3];
    const float h = (*f)[4];
    const float sides = (*f)[5];
    const float ringCount = rings ? (*f)[6] : 1.0f;
    // AddDome divides by both values for its normals, so neither may be 0.
    if (!(r > 0.0f) || !(h > 0.0f)) return Failure{line, key + ": radius and height must be above 0"};
    // The counts were parsed as floats, so 8.5 has to be caught here before the cast would cut it
    // to 8. Fewer than 3 sides would enclose nothing.
    if (sides != std::floor(sides) || sides < 3 || sides > 256 || ringCount != std::floor(ringCount) || ringCount < 1 ||
        ringCount > 128) {
      return Failure{line, key + ": sides must be a whole number 3 to 256 and rings 1 to 128"};
    }
    const Vector3 base((*f)[0], (*f)[1], (*f)[2]);
    if (Same(key, "Cylinder")) AddCylinder(strip, base, r, h, static_cast<int>(sides));
    if (Same(key, "Capsule")) AddCapsule(strip, base, r, h, static_cast<int>(sides), static_cast<int>(ringCount));
    if (Same(key, "Dome")) AddDome(strip, base, r, h, static_cast<int>(sides), static_cast<int>(ringCount), tilesU, tilesV);
    return std::nullopt;
  }

  // One bone, or the two chain bones whose heights enclose the vertex, the nearer first.
  void Attach(ModelBuilder::Vertex& v, int bone, const std::vector<int>& chain) const {
    v.bones[0] = static_cast<uint8_t>(bone);
    v.weights[0] = 255;
    if (chain.empty()) return;
    const float y = v.position.y;
    // Below the chain the first bone holds the vertex alone, and from the last bone's height up
    // the last one does. A chain of one bone ends here, since the loop has no pair to look at.
    v.bones[0] = static_cast<uint8_t>(chain.front());
    if (y >= positions_[chain.back()].y) v.bones[0] = static_cast<uint8_t>(chain.back());
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
      const float lo = positions_[chain[k]].y;
      const float hi = positions_[chain[k + 1]].y;
      if (y < lo || y >= hi) continue;
      // With bones at heights 1 and 3, a vertex at 1.5 gives the upper bone 255 * 0.5 / 2 = 63.75,
      // rounded to 64. The lower gets the remaining 191, so the weights add up to exactly 255.
      const auto upper = static_cast<uint8_t>(std::lround(255.0f * (y - lo) / (hi - lo)));
      const auto lower = static_cast<uint8_t>(255 - upper);
      const bool lowerFirst = lower >= upper;
      // The heavier bone must come first because BuildTrees and Measure look only at bones[0].
      v.bones[0] = static_cast<uint8_t>(lowerFirst ? chain[k] : chain[k + 1]);
      v.bones[1] = static_cast<uint8_t>(lowerFirst ? chain[k + 1] : chain[k]);
      v.weights[0] = lowerFirst ? lower : upper;
      v.weights[1] = lowerFirst ? upper : lower;
    }
  }

  // A tree per bone with collision flags, over the proper triangles whose first vertex
  // follows that bone most, each turned to face outwards.
  std::optional<Failure> BuildTrees() {
    for (size_t b = 0; b < model_.bones.size(); ++b) {
      if (b >= collision_.size() || collision_[b] == 0) continue;
      BspBuilder tree;
      for (const ModelBuilder::Mesh& mesh : model_.meshes) {
        for (size_t k = 0; k + 2 < mesh.indices.size(); ++k) {
          const ModelBuilder::Vertex& a = model_.vertices[mesh.indices[k]];
          // The first corner alone decides, so a triangle that spans two bones goes into one
          // bone's tree at most and is never stored twice.
          if (a.bones[0] != b) continue;
          const Vector3& pb = model_.vertices[mesh.indices[k + 1]].position;
          const Vector3& pc = model_.vertices[mesh.indices[k + 2]].position;
          // Leaves out the joining triangles and those collapsed at a pole.
          if ((pb - a.position).Cross(pc - a.position).LengthSquared() <= 1e-18f) continue;
          // Odd triangles of a strip run the other way round, so two corners are swapped. Counting
          // from the mesh's first index is right because Append chose the parities from there.
          // Positions are passed in model space, not relative to the bone.
          if (k % 2 == 0) tree.AddTriangle(a.position, pb, pc, collision_[b]);
          else tree.AddTriangle(a.position, pc, pb, collision_[b]);
        }
      }
      // Flags on a bone that no mesh follows are reported as a mistake rather than giving an empty
      // tree.
      if (tree.TriangleCount() == 0) {
        return Failure{lines_.Of({"Bones", model_.bones[b].name}, "Collision"),
                       "bone \"" + model_.bones[b].name + "\" has Collision but no triangles follow it"};
      }
      model_.bones[b].tree = tree.Build().Serialize();
    }
    return std::nullopt;
  }

  // The model's box and each bone's box round the vertices that follow it most.
  void Measure() {
    bool any = false;
    for (const ModelBuilder::Vertex& v : model_.vertices) {
      // The first vertex sets the box instead of growing it; otherwise the values the box held
      // before would count as a point of the model.
      Grow(model_.boundsMin, model_.boundsMax, v.position, !any);
      any = true;
      // Vertices name bone 0 even in a model without bones, where there is no such entry to
      // measure.
      if (model_.bones.empty()) continue;
      ModelBuilder::Bone& bone = model_.bones[v.bones[0]];
      Grow(bone.boxMin, bone.boxMax, v.position, !bone.hasBox);
      bone.hasBox = true;
    }
  }

  static void Grow(Vector3& lo, Vector3& hi, const Vector3& p, bool first) {
    if (first) {
      lo = hi = p;
      return;
    }
    lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }

  std::optional<Failure> ReadCylinder() {
    // A cylinder given in the description replaces the measured one entirely, even if vertices lie
    // outside it.
    if (const TextDataValue* value = root_.FindValue("Cylinder", true)) {
      const auto f = Floats(value->GetText(), 2);
      if (!f || (*f)[0] < 0.0f || (*f)[1] < 0.0f) {
        return Failure{lines_.Of({}, "Cylinder"), "Cylinder needs a radius and a half height, 0 or more"};
      }
      model_.cylinderRadius = (*f)[0];
      model_.cylinderHalfHeight = (*f)[1];
      return std::nullopt;
    }
    float reach = 0.0f;
    for (const ModelBuilder::Vertex& v : model_.vertices) {
      // The distance is taken from the vertical axis through the origin, not from the middle of
      // the box, so a model lying between x = 3 and x = 5 reaches at least 5.
      reach = std::max(reach, std::sqrt(v.position.x * v.position.x + v.position.z * v.position.z));
    }
    model_.cylinderRadius = reach;
    // Half the box's height: a box from y = -1 to y = 3 gives 2.
    model_.cylinderHalfHeight = 0.5f * (model_.boundsMax.y - model_.boundsMin.y);
    return std::nullopt;
  }

  const TextData& root_;
  Lines lines_;
  ModelBuilder& model_;
  std::vector<std::string> materialNames_;
  std::vector<Vector3> positions_;  // per bone, bind pose
  std::vector<uint32_t> collision_;  // per bone, tree flags
};

}  // namespace

bool ReadModelDescription(const TextData& description, const std::string& text, ModelBuilder& model,
                          DataBuildError& error) {
  // Clears whatever the caller's model held. After a failure the model keeps the parts read up to
  // that point, so it should not be used. The text must be the one the description was parsed
  // from, or the reported lines will not fit.
  model = ModelBuilder();
  if (const auto failure = Reader(description, text, model).Read()) {
    error.line = failure->line;
    error.message = failure->message;
    return false;
  }
  return true;
}

bool BuildModelDescription(const TextData& description, const DataBuildSource& source,
                           std::vector<std::uint8_t>& out, DataBuildError& error) {
  ModelBuilder model;
  if (!ReadModelDescription(description, source.text, model, error)) return false;
  // The output is assigned only after a successful read, so a failed build leaves it as it was.
  out = model.Build();
  return true;
}

void RegisterModelBuilders(DataBuilderRegistry& registry) {
  // Ties descriptions ending in ".model.tdf" to ".gator" output made by BuildModelDescription.
  registry.Add({".model.tdf", ".gator", &BuildModelDescription});
}
