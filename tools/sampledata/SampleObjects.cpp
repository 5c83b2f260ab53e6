/*
 * Builds map object files in memory as pairs of path and content. Small writers append raw values
 * to a string for meshes, animations, models and map resource lists, and SampleObjectMembers calls
 * them with fixed tables of boxes, models and rules. The files refer to each other by number: a
 * model names meshes, textures and an animation, a rule line names a model, and a map list names
 * what the map loads. A number changed in one place must therefore be changed in the others. The
 * NPC part of the map lists is read off the paths that SampleCharacterMembers returns.
 */
#include "SampleObjects.h"
#include "SampleCharacters.h"
#include "SamplePicture.h"

#include "EngineLibs/OBJ/AniKey.h"
#include "platform/GfxStates.h"
#include "world/MapObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

namespace {

using ObjMembers = std::vector<std::pair<std::string, std::string>>;

// Appends the bytes of v as they lie in memory, so the type of the argument decides the width in
// the file. Counts are cast to int32_t or int16_t first, because a plain size_t would write the
// wrong number of bytes. T must be a plain type without pointers.
template <typename T> void ObjPut(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// The format must take exactly one int. A path longer than 63 characters would be cut.
std::string ObjPath(const char* format, int n) {
    char path[64];
    std::snprintf(path, sizeof(path), format, n);
    return path;
}

// A ".msh" box from (x0, y0, z0) to (x1, y1, z1): 24 vertices with their
// face normals, 12 triangles, the key type and its keys.
std::string ObjBoxMesh(const float lo[3], const float hi[3], int32_t keyType,
                       const std::vector<AniKey>& keys) {
    std::vector<plat::MeshVertex> vertices;
    std::vector<uint16_t> faces;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The two axes that span the face, in cyclic order: axis 0 gives 1 and 2, axis 1 gives
            // 2 and 0. The cyclic order keeps the sense of rotation equal for the three axes,
            // which the winding below depends on.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const uint16_t base = static_cast<uint16_t>(vertices.size());
            // The corners run around the face: low/low, high/low, high/high, low/high in u and v.
            // Each face has four vertices of its own, because a corner shared by three faces would
            // need three normals.
            for (int corner = 0; corner < 4; ++corner) {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = side ? hi[axis] : lo[axis];
                p[u] = (corner == 1 || corner == 2) ? hi[u] : lo[u];
                p[v] = corner >= 2 ? hi[v] : lo[v];
                n[axis] = side ? 1.0f : -1.0f;
                vertices.push_back({p[0], p[1], p[2], n[0], n[1], n[2],
                                    corner == 1 || corner == 2 ? 1.0f : 0.0f, corner >= 2 ? 0.0f : 1.0f});
            }
            // The same corner order seen from the low and the high side turns opposite ways, so
            // one side swaps two indices of each triangle. All six faces then wind alike when seen
            // from outside.
            const uint16_t order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
            for (uint16_t i : order[side])
                faces.push_back(static_cast<uint16_t>(base + i));
        }
    // The header comes first: 24 vertices, 12 triangles, three zeros and the number of keys. The
    // blocks after it carry no counts of their own, so their order and the header must agree.
    std::string s;
    for (int32_t v : {int32_t(vertices.size()), int32_t(faces.size() / 3), 0, 0, 0, int32_t(keys.size())})
        ObjPut(s, v);
    for (const plat::MeshVertex& v : vertices)
        ObjPut(s, v);
    for (size_t i = 0; i < vertices.size(); ++i)
        ObjPut(s, int32_t{0}); // every vertex on bone 0
    for (uint16_t f : faces)
        ObjPut(s, f);
    ObjPut(s, keyType);
    for (const AniKey& k : keys)
        ObjPut(s, k);
    return s;
}

// Keys turning a quarter each about the vertical axis.
std::vector<AniKey> ObjTurnKeys(int n) {
    std::vector<AniKey> keys;
    for (int k = 0; k < n; ++k) {
        // A quaternion holds the half angle, so a quarter turn per key is k * pi / 4 here. Key 1
        // is (0, 0.707, 0, 0.707), which turns by 90 degrees; with four keys the last one stands
        // at 270.
        const float half = static_cast<float>(k) * 3.14159265f / 4.0f;
        keys.push_back({0, std::sin(half), 0, std::cos(half), 0, 0, 0});
    }
    return keys;
}

// A ".ani" of one bone swaying over four frames.
std::string ObjSwayAnimation() {
    std::string s;
    // Must equal the number of keys written by the last loop.
    ObjPut(s, int32_t{4});
    ObjPut(s, int32_t{1});
    ObjPut(s, int32_t{0});
    // Indices 0, 5, 10 and 15 are the diagonal, so this is a 4 x 4 identity matrix.
    for (int i = 0; i < 16; ++i)
        ObjPut(s, i % 5 == 0 ? 1.0f : 0.0f);
    for (int k = 0; k < 4; ++k) {
        // Half angles again: the bone leans 0.1 radian, about 6 degrees, to one side in key 1 and
        // to the other in key 3, and is upright in keys 0 and 2.
        const float half = (k == 1 ? 0.05f : k == 3 ? -0.05f : 0.0f);
        ObjPut(s, AniKey{0, 0, std::sin(half), std::cos(half), 0, 0, 0});
    }
    return s;
}

// There are nine colours, so number 9 takes the colour of 0 again; the printed number still tells
// the two apart. n must not be negative.
std::string ObjTexturePicture(int n) {
    static const uint32_t colours[] = {0xFFB08050u, 0xFF903020u, 0xFFE0E0D0u, 0xFF507030u, 0xFF806040u,
                                       0xFF4060C0u, 0xFFC0C040u, 0xFF40C0C0u, 0xFF60A060u};
    SamplePicture p(32, 32);
    p.Gradient(colours[n % 9], 0xFF202020u);
    p.Outline(0, 0, 32, 32, 1, 0xFFFFFFFFu);
    p.Text(4, 11, 2, "O" + std::to_string(n), 0xFFFFFFFFu);
    return p.Tga();
}

// A ".fnx_obj": meshes of (mesh, key type, texture slot), the texture table,
// cycles, a sound, particle attachments.
struct SampleObjModel {
    // Index of the last key, not the count: a mesh with four keys needs 3. It stays 0 for a model
    // that does not move.
    int32_t nLastKey = 0;
    float fSecondsPerKey = 0.5f;
    // Low corner, then high corner.
    float box[6] = {-20, 0, -20, 20, 40, 20};
    // Number of the ".ani" file, or -1 for none.
    int32_t nAnimation = -1;
    std::vector<std::array<int32_t, 3>> meshes;
    // Texture numbers. A mesh gives a slot, which is an index into this table, not a texture
    // number.
    std::vector<int32_t> table;
    std::vector<ObjectFileCycle> cycles;
    int32_t nSoundInterval = 0, nSound = 0;
    std::vector<ObjectAttachment> particles;

    // The order of the writes is the file layout, and each list has its count in front of it.
    std::string Write() const {
        std::string s;
        ObjPut(s, nLastKey);
        ObjPut(s, fSecondsPerKey);
        for (int i = 0; i < 6; ++i)
            ObjPut(s, 0.0f);
        for (float f : box)
            ObjPut(s, f);
        ObjPut(s, nAnimation);
        ObjPut(s, static_cast<int32_t>(meshes.size()));
        for (const auto& m : meshes) {
            ObjectFileMesh entry{};
            entry.nMesh = m[0];
            entry.nKeyType = m[1];
            entry.nTextureSlot = m[2];
            // Sets the first eight material values to 1; the braces above have already cleared the
            // rest of the entry.
            for (int i = 0; i < 4; ++i)
                entry.fMaterial[i] = entry.fMaterial[4 + i] = 1.0f;
            ObjPut(s, entry);
        }
        ObjPut(s, static_cast<int32_t>(table.size()));
        for (int32_t t : table)
            ObjPut(s, t);
        ObjPut(s, static_cast<int32_t>(cycles.size()));
        for (const ObjectFileCycle& c : cycles)
            ObjPut(s, c);
        ObjPut(s, nSoundInterval);
        // The sound number is in the file only when the interval is above 0, so everything behind
        // it lies four bytes earlier in a silent model.
        if (nSoundInterval > 0)
            ObjPut(s, nSound);
        ObjPut(s, static_cast<int32_t>(particles.size()));
        for (const ObjectAttachment& a : particles)
            ObjPut(s, a);
        for (int i = 0; i < 3; ++i)
            ObjPut(s, 0.0f);
        ObjPut(s, int32_t{0}); // no billboards
        return s;
    }
};

// Needs seven lists: meshes, textures and animations of the objects, then the four NPC lists. Each
// of the two groups writes all its counts first and its numbers after them. For map 2 the first
// group is 3, 3, 0, then 1, 2, 6, 1, 2, 8. Counts and numbers are 16 bits wide.
std::string ObjMif(const std::vector<std::vector<int>>& lists) {
    std::string s;
    for (const auto& group : {std::pair{0, 3}, std::pair{3, 7}}) {
        for (int l = group.first; l < group.second; ++l)
            ObjPut(s, static_cast<int16_t>(lists[static_cast<size_t>(l)].size()));
        for (int l = group.first; l < group.second; ++l)
            for (int n : lists[static_cast<size_t>(l)])
                ObjPut(s, static_cast<int16_t>(n));
    }
    return s;
}

// The NPC files of the sample: meshes, textures, animations, item models.
std::vector<std::vector<int>> ObjNpcLists() {
    const struct {
        std::string_view prefix, suffix;
    } kinds[] = {
        {"Npc\\Data\\", ".msh"}, {"Npc\\Data\\", ".fnx_tex"}, {"Npc\\Ani\\", ".ani"}, {"Npc\\", ".fnx_itm"}};
    // Sets sort the numbers and drop duplicates, such as "12" and "0012".
    std::set<int> found[4];
    for (const auto& [path, data] : SampleCharacterMembers())
        for (int l = 0; l < 4; ++l) {
            const std::string_view p = path;
            if (!p.starts_with(kinds[l].prefix) || !p.ends_with(kinds[l].suffix))
                continue;
            // The part between prefix and suffix: "Npc\\Data\\0012.msh" gives "0012", stored as
            // 12. A prefix has no dot and a suffix starts with one, so they cannot overlap and the
            // length cannot wrap below zero.
            const std::string_view digits =
                p.substr(kinds[l].prefix.size(), p.size() - kinds[l].prefix.size() - kinds[l].suffix.size());
            // Skips names with anything but digits, which also keeps deeper folders out of the
            // short "Npc\\" prefix and std::stoi from throwing on text.
            if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos)
                found[l].insert(std::stoi(std::string(digits)));
        }
    std::vector<std::vector<int>> lists;
    for (const std::set<int>& numbers : found)
        lists.emplace_back(numbers.begin(), numbers.end());
    return lists;
}

} // namespace

ObjMembers SampleObjectMembers() {
    ObjMembers m;
    // Meshes: 1 house walls, 2 roof, 3 windmill blades (keys), 4 tree
    // (skinned by animation 1), 5 sign board, 6 fountain basin, 7 far
    // picture of the tower, 8 tower.
    const float boxes[8][6] = {{-20, 0, -20, 20, 24, 20}, {-22, 24, -22, 22, 34, 22},
                               {-2, 20, -24, 2, 60, 24},  {-3, 0, -3, 3, 40, 3},
                               {-10, 10, -1, 10, 20, 1},  {-12, 0, -12, 12, 6, 12},
                               {-12, 0, 0, 12, 60, 0.1f}, {-8, 0, -8, 8, 60, 8}};
    // File numbers start at 1 and the box table at 0. Mesh 3 gets key type 1 with four keys, mesh
    // 4 key type 2 without keys, the others type 0.
    for (int n = 1; n <= 8; ++n) {
        const bool keyed = n == 3;
        m.emplace_back(ObjPath("Obj\\Data\\%04d.msh", n),
                       ObjBoxMesh(boxes[n - 1], boxes[n - 1] + 3,
                                  keyed    ? 1
                                  : n == 4 ? 2
                                           : 0,
                                  keyed ? ObjTurnKeys(4) : std::vector<AniKey>{}));
    }
    for (int n = 1; n <= 9; ++n)
        m.emplace_back(ObjPath("Obj\\Data\\%04d.fnx_tex", n), ObjTexturePicture(n));
    m.emplace_back("Obj\\Data\\0001.ani", ObjSwayAnimation());

    // Models: 100 house, 101 windmill, 102 tree, 103 sign, 104 fountain,
    // 105 tower with the far model 106.
    SampleObjModel house;
    // Mesh 1 uses slot 0, which is texture 1, and mesh 2 uses slot 1, which is texture 2.
    house.meshes = {{1, 0, 0}, {2, 0, 1}};
    house.table = {1, 2};
    SampleObjModel mill;
    // The blades have four keys from ObjTurnKeys, so the last index is 3.
    mill.nLastKey = 3;
    mill.meshes = {{1, 0, 0}, {3, 1, 1}};
    mill.table = {1, 3};
    SampleObjModel tree;
    tree.nLastKey = 3;
    tree.nAnimation = 1;
    tree.meshes = {{4, 2, 0}};
    tree.table = {4};
    SampleObjModel sign;
    sign.meshes = {{5, 0, 0}};
    sign.table = {5, 6, 7};
    // The mesh names only slot 0; the cycle lists slots 0, 1 and 2, which are textures 5, 6 and 7
    // of the table.
    sign.cycles = {ObjectFileCycle{0, 3, {0, 1, 2, 0, 0}}};
    SampleObjModel fountain;
    fountain.meshes = {{6, 0, 0}};
    fountain.table = {8};
    fountain.nSoundInterval = 4;
    fountain.nSound = 45;
    fountain.particles = {ObjectAttachment{0, 0, {0, 8, 0}}};
    SampleObjModel tower;
    tower.meshes = {{8, 0, 0}};
    tower.table = {9};
    SampleObjModel farTower;
    farTower.meshes = {{7, 0, 0}};
    farTower.table = {9};
    // The position sets the object number, 100 + i. The rules below and the far model number 106
    // count on this order.
    const SampleObjModel* models[] = {&house, &mill, &tree, &sign, &fountain, &tower, &farTower};
    for (int i = 0; i < 7; ++i)
        m.emplace_back(ObjPath("Obj\\%04d.fnx_obj", 100 + i), models[i]->Write());

    // Rules by object number: the house hides its roof at middle distance
    // and turns see-through between the camera and the own character (light
    // rule 0), the windmill fades out near with light rule 1, the tree stays,
    // the sign faces the camera, the tower has a far model.
    std::string info = "// object rules\r\n";
    // Objects below 100 get rule 0. The six rules belong to 100 to 105, so the loop bound and the
    // array must change together. The tower's rule, 106, is the number of its far model, which has
    // no line itself.
    for (int n = 0; n < 106; ++n) {
        const int rules[] = {-20, -31, -5, -6, 0, 106};
        info += "obj" + std::to_string(n) + "\t" + std::to_string(n >= 100 ? rules[n - 100] : 0) + "\r\n";
    }
    info += "//TEX texture purge classes\r\n";
    for (int n = 0; n < 10; ++n)
        info += "tex" + std::to_string(n) + "\t" + (n == 9 ? "2" : "1") + "\r\n";
    m.emplace_back("Obj\\info.dat", info);

    // Built once and shared by the maps, since each call generates the character files anew.
    const std::vector<std::vector<int>> npc = ObjNpcLists();
    // Map 1 lists every object mesh, texture and animation made above. Map 2 has only those of the
    // house and the fountain, and map 3 gets the same content. The four NPC lists appended next
    // make up the seven that ObjMif reads.
    std::vector<std::vector<int>> map1 = {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1}};
    std::vector<std::vector<int>> map2 = {{1, 2, 6}, {1, 2, 8}, {}};
    for (auto* lists : {&map1, &map2})
        lists->insert(lists->end(), npc.begin(), npc.end());
    m.emplace_back("Map\\1.mif", ObjMif(map1));
    m.emplace_back("Map\\2.mif", ObjMif(map2));
    m.emplace_back("Map\\3.mif", ObjMif(map2));

    // The selection marker: two meshes (a ring turning over four keys and
    // a spare), its texture and its model.
    const float ring[6] = {-4, 0, -4, 4, 1, 4};
    // Numbers here start at 0, unlike those under "Obj\\Data". The marker model uses only mesh 0.
    for (int n = 0; n < 2; ++n)
        m.emplace_back(ObjPath("Etc\\SelectPoint\\%04d.msh", n),
                       ObjBoxMesh(ring, ring + 3, 1, ObjTurnKeys(4)));
    m.emplace_back("Etc\\SelectPoint\\0000.fnx_tex", ObjTexturePicture(0));
    SampleObjModel marker;
    marker.nLastKey = 3;
    marker.fSecondsPerKey = 0.1f;
    marker.meshes = {{0, 1, 0}};
    marker.table = {0};
    m.emplace_back("Etc\\SelectPoint\\0000.fnx_obj", marker.Write());

    // Dropped items: the box and five coin heaps growing with the amount,
    // and the coins' texture.
    const float box[6] = {-2.7f, 0.0f, -2.1f, 2.7f, 3.4f, 2.1f};
    m.emplace_back("Etc\\box.msh", ObjBoxMesh(box, box + 3, 0, {}));
    for (int n = 0; n < 5; ++n) {
        // The heaps grow in width and height together: heap 0 reaches 0.5 to each side and is 0.3
        // high, heap 4 reaches 1.7 and is 1.5 high.
        const float r = 0.5f + 0.3f * static_cast<float>(n);
        const float heap[6] = {-r, 0.0f, -r, r, 0.3f + 0.3f * static_cast<float>(n), r};
        m.emplace_back(ObjPath("Etc\\coin_%d.msh", n), ObjBoxMesh(heap, heap + 3, 0, {}));
    }
    m.emplace_back("Etc\\coin.tex", ObjTexturePicture(3));
    return m;
}
