/*
 * Turns a list of triangles into a stored collision mesh, reads such a list from text, and prints
 * stored meshes as text. The parser fills the input; the build step welds vertices, computes
 * normals and makes a box tree; the block step lays the arrays out behind a 240-byte record. The
 * add function runs build and block in that order, after the materials, whose header indices go
 * into the triangles. The dump reads the same offsets back from the file's bytes, so a layout
 * change must be made on both sides.
 */
#include "tools/pack/OvPackCollisionMesh.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "core/OvNodeBaseRecord.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackMaterialHeaders.h"

namespace
{
// Offsets of the stored mesh record (240 bytes) and its entries.
constexpr uint32_t kMeshSize = 240;
// These offsets count from the block's start. Each array has its count eight bytes before its
// pointer slot, as with the nodes at 184 and 192.
constexpr uint32_t kExtraGrowStep = 152;
constexpr uint32_t kTintCount = 168;
constexpr uint32_t kTintSlot = 176;
constexpr uint32_t kNodeCount = 184;
constexpr uint32_t kNodeSlot = 192;
constexpr uint32_t kVertexCount = 200;
constexpr uint32_t kVertexSlot = 208;
constexpr uint32_t kTriangleCount = 216;
constexpr uint32_t kTriangleSlot = 224;
// Tree nodes and triangles both take 48 bytes, so this one size steps through either array.
constexpr uint32_t kRecord = 48;
constexpr uint32_t kVertex = 16;

void PutWord(std::vector<uint8_t>& rBytes, uint32_t uiAt, uint32_t uiValue)
{
    std::memcpy(rBytes.data() + uiAt, &uiValue, 4);
}
void PutFloat(std::vector<uint8_t>& rBytes, uint32_t uiAt, float fValue)
{
    std::memcpy(rBytes.data() + uiAt, &fValue, 4);
}
// A read that would pass the end gives 0, which lets the dump look at fields of a truncated file
// without a check at each call.
uint32_t GetWord(const std::vector<uint8_t>& bytes, uint64_t uiAt)
{
    uint32_t ui = 0;
    if (uiAt + 4 <= bytes.size())
        std::memcpy(&ui, bytes.data() + uiAt, 4);
    return ui;
}
float GetFloat(const std::vector<uint8_t>& bytes, uint64_t uiAt)
{
    float f = 0;
    if (uiAt + 4 <= bytes.size())
        std::memcpy(&f, bytes.data() + uiAt, 4);
    return f;
}

// Starts inside out, so the first point grown into it sets both corners. Coordinates must lie
// within plus or minus 1e30 for that to work.
struct Box
{
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    void Grow(const float* p)
    {
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    void Grow(const Box& b)
    {
        Grow(b.lo);
        Grow(b.hi);
    }
};

// Builds a binary tree of boxes over the triangles, with one triangle in each leaf, so n triangles
// give 2n - 1 nodes. Inner nodes have two children and triangle -1; leaves have children -1. It
// holds references to the mesh data and the node list, which must outlive it, and takes the
// triangle boxes once in the constructor, so vertices and indices must be final and valid by then.
class TreeBuilder
{
public:
    TreeBuilder(const OvPackCollMeshData& data, std::vector<OvPackCollMeshData::Node>& rNodes)
        : m_Data(data), m_Nodes(rNodes)
    {
        for (const auto& t : data.m_Triangles)
        {
            Box b;
            // Grow reads three floats from this address, so y and z must follow x directly in the
            // vertex.
            for (uint32_t v : t.m_auiVertex)
                b.Grow(&data.m_Vertices[v].x);
            m_Boxes.push_back(b);
        }
    }

    // Preorder: the node's index is taken before its children's, so the root is 0.
    int32_t Build(std::vector<uint32_t> tris)
    {
        // The list must not be empty, since the recursion ends at exactly one triangle; the caller
        // skips the tree for a mesh without triangles.
        const int32_t iIndex = int32_t(m_Nodes.size());
        m_Nodes.emplace_back();
        Box box;
        for (uint32_t t : tris)
            box.Grow(m_Boxes[t]);
        int32_t iA = -1, iB = -1, iTri = -1;
        if (tris.size() == 1)
        {
            iTri = int32_t(tris[0]);
        }
        else
        {
            // Picks the axis on which the box is longest; on a tie the lower axis stays.
            int iAxis = 0;
            for (int k = 1; k < 3; ++k)
                if (box.hi[k] - box.lo[k] > box.hi[iAxis] - box.lo[iAxis])
                    iAxis = k;
            std::stable_sort(tris.begin(), tris.end(), [&](uint32_t a, uint32_t b) {
                // Low plus high is twice the box's centre, which sorts the same as the centre
                // itself. The stable sort keeps input order for equal centres, so the same input
                // gives the same tree.
                return m_Boxes[a].lo[iAxis] + m_Boxes[a].hi[iAxis] < m_Boxes[b].lo[iAxis] + m_Boxes[b].hi[iAxis];
            });
            // Splits by count, not by position, so both halves hold at least one triangle even
            // when the centres coincide: 5 triangles become 2 and 3.
            const size_t half = tris.size() / 2;
            iA = Build(std::vector<uint32_t>(tris.begin(), tris.begin() + long(half)));
            iB = Build(std::vector<uint32_t>(tris.begin() + long(half), tris.end()));
        }
        // The node is filled by index after the children are built, because their emplace_back
        // calls can move the vector and would break a reference taken earlier.
        Set(iIndex, box, iA, iB, iTri);
        return iIndex;
    }

    // A chain: inner node 2i has child A the next inner node (or the last leaf) at
    // 2i + 2 and child B the leaf of triangle i at 2i + 1.
    void BuildOneSided(uint32_t uiCount)
    {
        // suffix[i] is the box around triangle i and those after it. Filling it from the back
        // means each step adds just one box to the one before.
        std::vector<Box> suffix(uiCount);
        for (int32_t i = int32_t(uiCount) - 1; i >= 0; --i)
        {
            suffix[size_t(i)] = m_Boxes[size_t(i)];
            if (i + 1 < int32_t(uiCount))
                suffix[size_t(i)].Grow(suffix[size_t(i) + 1]);
        }
        // The count must be at least 1, or the size would wrap. Three triangles give five nodes:
        // inner nodes 0 and 2, and leaves 1, 3 and 4 for triangles 0, 1 and 2.
        m_Nodes.resize(2 * size_t(uiCount) - 1);
        for (uint32_t i = 0; i + 1 < uiCount; ++i)
        {
            const int32_t iInner = int32_t(2 * i);
            Set(iInner, suffix[i], iInner + 2, iInner + 1, -1);
            Set(iInner + 1, m_Boxes[i], -1, -1, int32_t(i));
        }
        Set(int32_t(2 * (uiCount - 1)), m_Boxes[uiCount - 1], -1, -1, int32_t(uiCount - 1));
    }

private:
    // Turns corners into the stored form, centre and half extent: low 2 and high 6 on an axis give
    // centre 4 and half 2.
    void Set(int32_t iIndex, const Box& b, int32_t iA, int32_t iB, int32_t iTri)
    {
        OvPackCollMeshData::Node& n = m_Nodes[size_t(iIndex)];
        for (int k = 0; k < 3; ++k)
        {
            n.m_afCentre[k] = (b.lo[k] + b.hi[k]) * 0.5f;
            n.m_afHalf[k] = (b.hi[k] - b.lo[k]) * 0.5f;
        }
        n.m_iChildA = iA;
        n.m_iChildB = iB;
        n.m_iTriangle = iTri;
    }

    const OvPackCollMeshData& m_Data;
    std::vector<OvPackCollMeshData::Node>& m_Nodes;
    std::vector<Box> m_Boxes;
};
}  // namespace

// Resets the output, then fills vertices, triangles, tints and tree in that order. It fails on a
// material index out of range, and the output then holds just the triangles before the bad one.
bool OvPackBuildCollisionMesh(const OvPackCollMeshInput& input, uint32_t uiFirstMaterialHeader,
                              OvPackCollMeshData& rOut, std::string& rError)
{
    rOut = OvPackCollMeshData();
    std::map<std::tuple<float, float, float>, uint32_t> welded;
    bool bTint = input.m_bWriteTint;
    for (size_t i = 0; i < input.m_Triangles.size(); ++i)
    {
        const OvPackCollTriangle& src = input.m_Triangles[i];
        // -1 stands for no material, so with two materials the values -1, 0 and 1 pass. The size
        // is cast to signed so that a negative index compares correctly.
        if (src.m_iMaterial >= int32_t(input.m_Materials.size()) || src.m_iMaterial < -1)
        {
            rError = "triangle " + std::to_string(i) + " names material " + std::to_string(src.m_iMaterial) +
                     " of " + std::to_string(input.m_Materials.size());
            return false;
        }
        OvPackCollMeshData::Triangle t{};
        for (int v = 0; v < 3; ++v)
        {
            // Corners are welded when their coordinates compare equal, without a tolerance, so
            // nearly equal points stay separate vertices. 0.0 and -0.0 do compare equal and share
            // the first one stored.
            const auto key = std::make_tuple(src.m_afVertex[v][0], src.m_afVertex[v][1], src.m_afVertex[v][2]);
            auto it = welded.find(key);
            // Without welding each corner gets its own vertex: two triangles sharing an edge give
            // 6 vertices instead of 4.
            if (input.m_bNoWeld)
            {
                t.m_auiVertex[v] = uint32_t(rOut.m_Vertices.size());
                rOut.m_Vertices.push_back({src.m_afVertex[v][0], src.m_afVertex[v][1], src.m_afVertex[v][2]});
                continue;
            }
            if (it == welded.end())
            {
                it = welded.emplace(key, uint32_t(rOut.m_Vertices.size())).first;
                rOut.m_Vertices.push_back({src.m_afVertex[v][0], src.m_afVertex[v][1], src.m_afVertex[v][2]});
            }
            t.m_auiVertex[v] = it->second;
        }
        const float* a = src.m_afVertex[0];
        const float* b = src.m_afVertex[1];
        const float* c = src.m_afVertex[2];
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of the two edges from the first corner, so the corner order sets the
        // side: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping two corners turns it round.
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float fLen = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle with almost no area gets a zero normal instead of a division by about zero;
        // it stays in the mesh, which keeps the indices in step with the input.
        for (float& f : n)
            f = fLen > 1.1920929e-7f ? f / fLen : 0.0f;
        std::memcpy(t.m_afNormal, n, sizeof(n));
        t.m_uiOwnIndex = uint32_t(i);
        // Turns the index in the input's material list into an index among the writer's headers:
        // material 2 with the first material at header 3 is stored as 5.
        t.m_iMaterial = src.m_iMaterial < 0 ? -1 : int32_t(uiFirstMaterialHeader) + src.m_iMaterial;
        rOut.m_Triangles.push_back(t);
        bTint = bTint || src.m_iTint != 0;
    }
    // A single non-zero tint is enough to store tints for the whole mesh, zeros included, because
    // the values are matched to triangles by position.
    if (bTint)
        for (const OvPackCollTriangle& src : input.m_Triangles)
            rOut.m_Tints.push_back(src.m_iTint);

    const uint32_t uiCount = uint32_t(rOut.m_Triangles.size());
    if (uiCount > 0)
    {
        TreeBuilder builder(rOut, rOut.m_Nodes);
        if (input.m_bOneSidedTree)
            builder.BuildOneSided(uiCount);
        else
        {
            std::vector<uint32_t> all(uiCount);
            for (uint32_t i = 0; i < uiCount; ++i)
                all[i] = i;
            builder.Build(all);
        }
    }

    // Knobs.
    if (uiCount > 0)
    {
        // The triangle knobs run after the tree is built, because the builder reads vertices
        // through these indices and a bad one would make it read outside the array.
        OvPackCollMeshData::Triangle& first = rOut.m_Triangles[0];
        if (input.m_bBadVertexIndex)
            first.m_auiVertex[2] = uint32_t(rOut.m_Vertices.size());
        // The right index of the first triangle is 0, so both values are wrong; 1 at least names
        // an existing triangle, while 7 is used when there is no second one.
        if (input.m_bWrongOwnIndex)
            first.m_uiOwnIndex = uiCount > 1 ? 1 : 7;
        // Points behind the materials added for this mesh: first header 3 with 2 materials gives
        // 10.
        if (input.m_bMaterialPastList)
            first.m_iMaterial = int32_t(uiFirstMaterialHeader + input.m_Materials.size() + 5);
    }
    if (input.m_bCycle)
    {
        // Searches from the back for the last inner node and makes the root its child B, which
        // closes a loop. A tree of a single leaf has no inner node and stays as it is.
        for (size_t i = rOut.m_Nodes.size(); i-- > 0;)
        {
            if (rOut.m_Nodes[i].m_iTriangle == -1)
            {
                rOut.m_Nodes[i].m_iChildB = 0;
                break;
            }
        }
    }
    return true;
}

// Writes the counts into the record's fields right away and leaves the arrays to m_Customise,
// since their offsets exist only once there is a block to append to.
OvPackDataBlock OvPackCollisionMeshBlock(const OvPackCollMeshData& data, const std::string& name, OvClassId cClassId,
                                         uint32_t uiObjectSize)
{
    OvPackDataBlock block;
    block.m_cClassId = cClassId;
    // A size below 240 is raised to the full record. A larger one leaves zeros behind the known
    // fields for classes with a longer record.
    block.m_uiObjectSize = std::max(uiObjectSize, kMeshSize);
    block.m_bHasName = true;
    block.m_Name = name;
    block.m_Fields.assign(block.m_uiObjectSize - OV_NODE_BASE_STORED_SIZE, 0);
    // m_Fields begins behind the node base, so record offsets are reduced by its size.
    auto field = [&](uint32_t uiAt) { return uiAt - OV_NODE_BASE_STORED_SIZE; };
    const uint16_t usGrowStep = 1;
    std::memcpy(block.m_Fields.data() + field(kExtraGrowStep), &usGrowStep, 2);
    PutWord(block.m_Fields, field(kNodeCount), uint32_t(data.m_Nodes.size()));
    PutWord(block.m_Fields, field(kVertexCount), uint32_t(data.m_Vertices.size()));
    PutWord(block.m_Fields, field(kTriangleCount), uint32_t(data.m_Triangles.size()));
    PutWord(block.m_Fields, field(kTintCount), uint32_t(data.m_Tints.size()));

    // The mesh data is captured by value because the lambda outlives this call and the caller's
    // data, which is a local variable in OvPackAddCollisionMesh.
    block.m_Customise = [data](OvPackBlock& rBlock) {
        std::vector<uint8_t> nodes(data.m_Nodes.size() * kRecord, 0);
        for (size_t i = 0; i < data.m_Nodes.size(); ++i)
        {
            const auto& n = data.m_Nodes[i];
            const uint32_t at = uint32_t(i) * kRecord;
            for (int k = 0; k < 3; ++k)
            {
                // Centre and half extent each take 16 bytes, of which the fourth word stays zero.
                PutFloat(nodes, at + 4 * k, n.m_afCentre[k]);
                PutFloat(nodes, at + 16 + 4 * k, n.m_afHalf[k]);
            }
            // Absent children and triangles are stored as 0xFFFFFFFF; the dump casts the word back
            // to signed and shows -1.
            PutWord(nodes, at + 32, uint32_t(n.m_iChildA));
            PutWord(nodes, at + 36, uint32_t(n.m_iChildB));
            PutWord(nodes, at + 40, uint32_t(n.m_iTriangle));
        }
        std::vector<uint8_t> vertices(data.m_Vertices.size() * kVertex, 0);
        for (size_t i = 0; i < data.m_Vertices.size(); ++i)
        {
            PutFloat(vertices, uint32_t(i) * kVertex, data.m_Vertices[i].x);
            PutFloat(vertices, uint32_t(i) * kVertex + 4, data.m_Vertices[i].y);
            PutFloat(vertices, uint32_t(i) * kVertex + 8, data.m_Vertices[i].z);
        }
        std::vector<uint8_t> triangles(data.m_Triangles.size() * kRecord, 0);
        for (size_t i = 0; i < data.m_Triangles.size(); ++i)
        {
            const auto& t = data.m_Triangles[i];
            const uint32_t at = uint32_t(i) * kRecord;
            // The normal fills bytes 0 to 11 of the entry; bytes 12 to 23 and 44 to 47 stay zero.
            for (int k = 0; k < 3; ++k)
                PutFloat(triangles, at + 4 * k, t.m_afNormal[k]);
            PutWord(triangles, at + 24, t.m_uiOwnIndex);
            for (int k = 0; k < 3; ++k)
                PutWord(triangles, at + 28 + 4 * k, t.m_auiVertex[k]);
            PutWord(triangles, at + 40, uint32_t(t.m_iMaterial));
        }
        // An empty array is not appended and gets no pointer, so its slot stays zero beside a
        // count of zero.
        if (!nodes.empty())
        {
            rBlock.Append(nodes.data(), uint32_t(nodes.size()), 16, "nodes");
            rBlock.SetPointer(kNodeSlot, "nodes");
        }
        if (!vertices.empty())
        {
            rBlock.Append(vertices.data(), uint32_t(vertices.size()), 16, "vertices");
            rBlock.SetPointer(kVertexSlot, "vertices");
        }
        if (!triangles.empty())
        {
            rBlock.Append(triangles.data(), uint32_t(triangles.size()), 16, "triangles");
            rBlock.SetPointer(kTriangleSlot, "triangles");
        }
        if (!data.m_Tints.empty())
        {
            // Table entry 0 -> record; the record's slot at 16 -> one s32 a triangle.
            const uint32_t uiTable = rBlock.Append(nullptr, 8, 8, "tinttable");
            const uint32_t uiRecord = rBlock.Append(nullptr, 24, 8, "tintrecord");
            rBlock.Append(data.m_Tints.data(), uint32_t(data.m_Tints.size() * 4), 8, "tintvalues");
            // The tints sit behind three pointers in a row: mesh slot to table, table to record,
            // record to values. The two inner slots use the offsets that Append returned, because
            // they lie outside the mesh record.
            rBlock.SetPointer(kTintSlot, "tinttable");
            rBlock.SetPointer(uiTable, "tintrecord");
            rBlock.SetPointer(uiRecord + 16, "tintvalues");
        }
    };
    return block;
}

// Adds the materials, the mesh block and the header that owns it. When the build fails, the
// materials added before it remain in the writer.
bool OvPackAddCollisionMesh(OvImageWriter& rWriter, const OvPackCollMeshInput& input, uint32_t* puiHeader,
                            std::string& rError)
{
    // Materials first: their header indices are what the triangles store.
    const uint32_t uiFirstMaterial = uint32_t(rWriter.m_Headers.size());
    // The triangles' indices rely on each material taking one header, in list order, from
    // uiFirstMaterial on.
    for (const OvPackCollMaterial& material : input.m_Materials)
    {
        OvPackMaterial packed;
        packed.m_Name = material.m_Name;
        // Puts the surface kind into bits 4 to 11 and keeps the other default bits: kind 3 becomes
        // 0x30 there, and a kind above 255 loses its upper bits.
        packed.m_uiParticleWord = (packed.m_uiParticleWord & ~0xFF0u) | ((material.m_uiSurfaceKind & 0xFFu) << 4);
        packed.m_uiChunkWord = material.m_uiSurfaceFlags;
        OvPackAddMaterial(rWriter, packed);
    }
    OvPackCollMeshData data;
    if (!OvPackBuildCollisionMesh(input, uiFirstMaterial, data, rError))
        return false;
    OvPackHeader owner;
    owner.m_cClassId = input.m_cOwnerHeaderClassId;
    owner.m_cDefClassId = input.m_cOwnerDefClassId;
    owner.m_Name = input.m_OwnerName.empty() ? input.m_Name : input.m_OwnerName;
    owner.m_iDataBlock = int32_t(
        rWriter.AddDataBlock(OvPackCollisionMeshBlock(data, input.m_Name, input.m_cMeshClassId, input.m_uiMeshObjectSize)));
    const uint32_t uiHeader = rWriter.AddHeader(owner);
    if (puiHeader)
        *puiHeader = uiHeader;
    return true;
}

// Reads one statement per line, its first word choosing the kind, for example "tri 0 0 0 1 0 0 0 1
// 0 -1" for a triangle without material. Statements add to what rOut already holds, and a failure
// leaves the lines before it in place. Material indices are not checked here but in the build, so
// a triangle may come before its material.
bool OvPackParseCollisionMeshText(const std::string& text, OvPackCollMeshInput& rOut, std::string& rError)
{
    std::istringstream lines(text);
    std::string line;
    uint32_t uiLine = 0;
    auto fail = [&](const std::string& what) {
        rError = "line " + std::to_string(uiLine) + ": " + what;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++uiLine;
        // Cuts the line at the first '#', so a comment may follow a statement; a line with no
        // words left is skipped but still counted for messages.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword))
            continue;
        if (keyword == "name")
        {
            if (!(words >> rOut.m_Name))
                return fail("name needs a word");
        }
        else if (keyword == "material")
        {
            OvPackCollMaterial material;
            std::string flags, kind;
            if (!(words >> material.m_Name >> flags >> kind))
                return fail("material needs a name, surface flags and a surface kind");
            // Base 0 lets the text choose the notation: 16 and 0x10 are the same, a leading zero
            // means octal, and a word that is no number gives 0.
            material.m_uiSurfaceFlags = uint32_t(std::strtoul(flags.c_str(), nullptr, 0));
            material.m_uiSurfaceKind = uint32_t(std::strtoul(kind.c_str(), nullptr, 0));
            rOut.m_Materials.push_back(material);
        }
        else if (keyword == "tri")
        {
            OvPackCollTriangle t;
            for (auto& vertex : t.m_afVertex)
                for (float& f : vertex)
                    if (!(words >> f))
                        return fail("tri needs nine coordinates and a material index");
            if (!(words >> t.m_iMaterial))
                return fail("tri needs nine coordinates and a material index");
            // The tint is an optional last word, so a failed read here is not an error.
            words >> t.m_iTint;
            rOut.m_Triangles.push_back(t);
        }
        else if (keyword == "knob")
        {
            std::string knob;
            // A knob line without a word leaves the string empty and ends in the unknown-knob
            // message.
            words >> knob;
            if (knob == "bad-vertex")
                rOut.m_bBadVertexIndex = true;
            else if (knob == "cycle")
                rOut.m_bCycle = true;
            else if (knob == "wrong-own-index")
                rOut.m_bWrongOwnIndex = true;
            else if (knob == "material-past-list")
                rOut.m_bMaterialPastList = true;
            else if (knob == "one-sided")
                rOut.m_bOneSidedTree = true;
            else if (knob == "no-weld")
                rOut.m_bNoWeld = true;
            else
                return fail("unknown knob \"" + knob + "\"");
        }
        else
        {
            return fail("unknown statement \"" + keyword + "\"");
        }
    }
    return true;
}

bool OvPackDumpCollisionMeshes(const std::vector<uint8_t>& file, std::string& rOut)
{
    return OvPackDumpMeshBlocks(file, OvMakeClassId("OCMN"), kMeshSize, rOut);
}

bool OvPackDumpMeshBlocks(const std::vector<uint8_t>& file, OvClassId cClassId, uint32_t uiObjectSize,
                          std::string& rOut)
{
    // Data blocks follow the image block at 16-byte boundaries; a mesh block is known
    // by its class id (at 8) and object size (at 20). Slots hold offsets from the
    // block's start, as stored.
    const uint32_t uiImageSize = GetWord(file, 12);
    uint32_t uiMeshes = 0;
    char acLine[256];
    // Tries each 16-byte boundary behind the image instead of jumping by block size, so a block
    // with a wrong stored size does not hide the ones after it. An image of 1000 bytes starts the
    // search at 1008.
    for (uint64_t uiAt = (uint64_t(uiImageSize) + 15) / 16 * 16; uiAt + uiObjectSize <= file.size(); uiAt += 16)
    {
        if (GetWord(file, uiAt + 8) != cClassId || GetWord(file, uiAt + 20) != uiObjectSize)
            continue;
        const uint64_t uiTotal = GetWord(file, uiAt + 12);
        ++uiMeshes;
        const uint32_t uiName = GetWord(file, uiAt + offsetof(OvNodeBaseRecord, m_pcName));
        // The placeholder stays when the name slot is zero or points past the end of the file.
        std::string name = "NoName";
        if (uiName && uiAt + uiName < file.size())
        {
            const char* pcStart = reinterpret_cast<const char*>(file.data() + uiAt + uiName);
            // The length is limited to the bytes left in the file, so a name without a terminator
            // ends there.
            name.assign(pcStart, strnlen(pcStart, size_t(file.size() - (uiAt + uiName))));
        }
        const uint32_t uiNodes = GetWord(file, uiAt + kNodeCount);
        const uint32_t uiVertices = GetWord(file, uiAt + kVertexCount);
        const uint32_t uiTriangles = GetWord(file, uiAt + kTriangleCount);
        // snprintf cuts the line to the buffer, so a very long name shortens the output instead of
        // overrunning it.
        std::snprintf(acLine, sizeof(acLine),
                      "mesh \"%s\" at %" PRIu64 " (%" PRIu64 " bytes): %u vertices, %u triangles, %u nodes, %u tints\n",
                      name.c_str(), uiAt, uiTotal, uiVertices, uiTriangles, uiNodes, GetWord(file, uiAt + kTintCount));
        rOut += acLine;
        // Prints the words of a longer record behind the 240 known bytes; an object size of 256
        // shows slots 240 and 248, and one of 240 shows none.
        for (uint32_t uiSlot = kMeshSize; uiSlot + 8 <= uiObjectSize; uiSlot += 8)
        {
            std::snprintf(acLine, sizeof(acLine), "  slot %u: %u %u\n", uiSlot, GetWord(file, uiAt + uiSlot),
                          GetWord(file, uiAt + uiSlot + 4));
            rOut += acLine;
        }
        const uint64_t uiV = uiAt + GetWord(file, uiAt + kVertexSlot);
        // The second condition ends the loop at the first vertex that does not fit in the file, so
        // a wrong count or offset cannot make it run on. The triangle and node loops do the same.
        for (uint32_t i = 0; i < uiVertices && uiV + uint64_t(i + 1) * kVertex <= file.size(); ++i)
        {
            std::snprintf(acLine, sizeof(acLine), "  vertex %u: %g %g %g\n", i, GetFloat(file, uiV + i * kVertex),
                          GetFloat(file, uiV + i * kVertex + 4), GetFloat(file, uiV + i * kVertex + 8));
            rOut += acLine;
        }
        const uint64_t uiT = uiAt + GetWord(file, uiAt + kTriangleSlot);
        for (uint32_t i = 0; i < uiTriangles && uiT + uint64_t(i + 1) * kRecord <= file.size(); ++i)
        {
            const uint64_t at = uiT + uint64_t(i) * kRecord;
            std::snprintf(acLine, sizeof(acLine),
                          "  triangle %u: own %u vertices %u %u %u material %d normal %g %g %g\n", i,
                          GetWord(file, at + 24), GetWord(file, at + 28), GetWord(file, at + 32),
                          GetWord(file, at + 36), int32_t(GetWord(file, at + 40)), GetFloat(file, at),
                          GetFloat(file, at + 4), GetFloat(file, at + 8));
            rOut += acLine;
        }
        const uint64_t uiN = uiAt + GetWord(file, uiAt + kNodeSlot);
        for (uint32_t i = 0; i < uiNodes && uiN + uint64_t(i + 1) * kRecord <= file.size(); ++i)
        {
            // Reads the node entry as the block step wrote it: centre at 0, half extent at 16,
            // children at 32 and 36, triangle at 40.
            const uint64_t at = uiN + uint64_t(i) * kRecord;
            std::snprintf(acLine, sizeof(acLine),
                          "  node %u: centre %g %g %g half %g %g %g children %d %d triangle %d\n", i,
                          GetFloat(file, at), GetFloat(file, at + 4), GetFloat(file, at + 8), GetFloat(file, at + 16),
                          GetFloat(file, at + 20), GetFloat(file, at + 24), int32_t(GetWord(file, at + 32)),
                          int32_t(GetWord(file, at + 36)), int32_t(GetWord(file, at + 40)));
            rOut += acLine;
        }
    }
    // False means that no block matched both class id and object size; a mesh with zero triangles
    // still counts as found.
    return uiMeshes > 0;
}
