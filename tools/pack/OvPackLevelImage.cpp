/*
 * Turns a level's plain lists of textures, materials, meshes, projectors and views into chunks of
 * an image writer. Build checks the references between the lists first, then adds textures,
 * materials and entities in that order, because a material needs its texture's chunk index and a
 * mesh packet its material's. m_TextureChunks and m_MaterialChunks carry those indices from one
 * step to the next. Geometry is packed anew for each placed mesh, projector and view. Write and
 * WriteFile run Build on a writer of their own and take over its error text.
 */
#include "tools/pack/OvPackLevelImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/OvEntityRecords.h"
#include "render/gl/OvDefMaterialHeaderRecord.h"
#include "tools/pack/OvPackMaterialHeaders.h"
#include "tools/pack/OvPackProjectors.h"
#include "tools/pack/OvPackRenderHeaders.h"
#include "tools/pack/OvPackTextureHeaders.h"
#include "tools/pack/OvPackViewEntities.h"

namespace
{
// Render-state bits of a stored material.
constexpr uint32_t kCullMask = 0x3u;
constexpr uint32_t kCullFront = 0x2u;
constexpr uint32_t kAlphaBlend = 1u << 3;
constexpr uint32_t kDepthWrite = 1u << 5;
// The blend function is a five-bit field that starts at this bit, so it fills bits 17 to 21 of the
// state word. The two values below go into it.
constexpr uint32_t kBlendFuncShift = 17;
constexpr uint32_t kBlendOverSrcModDst = 2;
constexpr uint32_t kBlendAddSrcModPlusDst = 3;
constexpr uint32_t kAccumulate = 1u << 1;        // state word B "Accumulate"
constexpr uint32_t kSubmitAccumulate = 1u << 3;  // section submit flags: also into the accumulation list
constexpr uint32_t kBloom = 1u << 0;             // state word B "Bloom"
constexpr uint32_t kSubmitBloom = 1u << 1;       // section submit flags: also into the bloom list
constexpr uint32_t kGlow = 1u << 17;             // state word B "Glow"
constexpr uint32_t kSubmitGlow = 1u << 4;        // section submit flags: also into the glow list
constexpr uint32_t kFormatArgb8888 = 1;
constexpr uint32_t kFormatCompressed = 0x400;
constexpr uint32_t kExportedBaseFlags = 0x40080381u;
constexpr uint32_t kRuntimeLitBaseFlag = 0x02000000u;

// Copies the value's bytes in the memory order of the machine that runs the packer, so T must be a
// plain type without pointers or padding.
template <class T>
void Append(std::vector<uint8_t>& rBytes, const T& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    rBytes.insert(rBytes.end(), p, p + sizeof(T));
}

OvPackTexture PackTexture(const OvLevelTexture& texture)
{
    OvPackTexture packed;
    packed.m_Name = texture.m_Name;
    packed.m_uiWidth = texture.m_uiWidth;
    packed.m_uiHeight = texture.m_uiHeight;
    if (texture.m_bDxt1)
    {
        packed.m_uiFormat = kFormatArgb8888 | kFormatCompressed;
        packed.m_uiLevelsAndFrames = OvPackLevelsAndFrames(1, 0, false, 0);
        packed.m_Pixels = OvPackCompressedLevels(texture.m_uiWidth, texture.m_uiHeight,
                                                 {OvPackDxt1Block(OvPackColour565(texture.m_Colour))});
    }
    else
    {
        packed.m_uiFormat = kFormatArgb8888;
        packed.m_uiLevelsAndFrames = OvPackLevelsAndFrames(1, 0, false, 4);
        // Stored texels are blue, green, red, alpha.
        const std::vector<uint8_t> texel = {texture.m_Colour.b, texture.m_Colour.g, texture.m_Colour.r,
                                            texture.m_Colour.a};
        packed.m_Pixels = OvPackSolidLevels(texture.m_uiWidth, texture.m_uiHeight, 1, {texel});
        if (texture.m_bSoftDot)
        {
            // A round dot: each texel's alpha by its distance from the centre.
            const float fHalfW = 0.5f * float(texture.m_uiWidth);
            const float fHalfH = 0.5f * float(texture.m_uiHeight);
            for (uint32_t y = 0; y < texture.m_uiHeight; ++y)
                for (uint32_t x = 0; x < texture.m_uiWidth; ++x)
                {
                    // Texels are sampled at their centres and scaled so that the middle of each
                    // edge lies at distance 1; corners lie farther out and clamp to 0. In a 4 x 4
                    // texture with alpha 255, texel (1, 1) has dx = dy = -0.25, distance 0.354 and
                    // alpha 165, while texel (0, 0) has distance 1.06 and alpha 0.
                    const float dx = (float(x) + 0.5f - fHalfW) / fHalfW;
                    const float dy = (float(y) + 0.5f - fHalfH) / fHalfH;
                    const float fFall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                    // Overwrites the alpha byte in place, which needs m_Pixels to begin with
                    // unpadded rows of four-byte texels. It has to happen before the key is
                    // computed below, so that the dot's shape counts in the key.
                    packed.m_Pixels[(size_t(y) * texture.m_uiWidth + x) * 4 + 3] =
                        uint8_t(float(texture.m_Colour.a) * fFall + 0.5f);
                }
        }
    }
    // The loader shares textures of equal data size and identity key, so the key
    // follows the content: two textures of one size but other colours stay apart.
    uint32_t uiKey = 2166136261u ^ packed.m_uiFormat;
    // FNV-1a over the pixel bytes, wrapping at 32 bits. The format is mixed into the start value,
    // so equal bytes in another format give another key. The name is left out, so textures that
    // differ only in name get the same key.
    for (const uint8_t uiByte : packed.m_Pixels)
        uiKey = (uiKey ^ uiByte) * 16777619u;
    packed.m_uiIdentityKey = uiKey;
    return packed;
}

// Starts from the default state words of OvPackMaterial and changes only the bits the flags ask
// for. Two-sided wins over mirrored, and a material with neither keeps the default culling.
// iTextureChunk is a chunk index of the image, not an index into the level's textures; -1 means
// none.
OvPackMaterial PackMaterial(const OvLevelMaterial& material, int32_t iTextureChunk)
{
    OvPackMaterial packed;
    packed.m_Name = material.m_Name;
    packed.m_uiShaderCodeState = material.m_uiShaderCode;
    if (material.m_bTwoSided)
        packed.m_uiState &= ~kCullMask;
    else if (material.m_bMirrored)
        packed.m_uiState = (packed.m_uiState & ~kCullMask) | kCullFront;
    if (material.m_bTranslucent || material.m_bAdditive)
    {
        const uint32_t uiBlend = material.m_bAdditive ? kBlendAddSrcModPlusDst : kBlendOverSrcModDst;
        packed.m_uiState |= kAlphaBlend;
        packed.m_uiState &= ~kDepthWrite;
        // The old function must be cleared before the new one goes in: OR-ing 2 (over) onto a
        // field holding 1 would give 3, which is the additive function. Over ends up as 0x40000
        // and additive as 0x60000.
        packed.m_uiState = (packed.m_uiState & ~(0x1Fu << kBlendFuncShift)) | (uiBlend << kBlendFuncShift);
    }
    if (material.m_bAccumulate)
        packed.m_uiState1 |= kAccumulate;
    if (material.m_bBloom)
        packed.m_uiState1 |= kBloom;
    if (material.m_bGlow)
        packed.m_uiState1 |= kGlow;
    packed.m_Stages.push_back(OvPackMaterialStage{1, iTextureChunk});
    return packed;
}

// The section submit bits of the lists a material's sections are copied into.
uint32_t EffectSubmitFlags(const OvLevelMaterial& material)
{
    // The same effects sit at other bits in a section than in a material's state word (bloom moves
    // from bit 0 to bit 1, accumulate from 1 to 3, glow from 17 to 4), so they are translated one
    // by one. All three together give 0x1A.
    return (material.m_bAccumulate ? kSubmitAccumulate : 0u) | (material.m_bBloom ? kSubmitBloom : 0u) |
           (material.m_bGlow ? kSubmitGlow : 0u);
}

// Packs the whole mesh as one section with one packet. It does no checking of its own and relies
// on Build having refused meshes whose counts do not fit 16 bits. The mesh's position and yaw are
// not applied here, so the vertices stay in local space.
OvPackEntityLevel PackMesh(const OvLevelMesh& mesh, int32_t iMaterialChunk, uint32_t uiEffectSubmit)
{
    float afMin[3] = {0.0f, 0.0f, 0.0f};
    float afMax[3] = {0.0f, 0.0f, 0.0f};
    for (size_t v = 0; v < mesh.m_Vertices.size(); ++v)
    {
        const float afPoint[3] = {mesh.m_Vertices[v].x, mesh.m_Vertices[v].y, mesh.m_Vertices[v].z};
        for (int i = 0; i < 3; ++i)
        {
            // The first vertex seeds the box. Starting from the zeros above would pull the origin
            // into the box of a mesh that lies away from it.
            afMin[i] = v == 0 ? afPoint[i] : std::min(afMin[i], afPoint[i]);
            afMax[i] = v == 0 ? afPoint[i] : std::max(afMax[i], afPoint[i]);
        }
    }
    OvPackEntityLevel level;
    level.m_Record.m_uiVertexCount = uint32_t(mesh.m_Vertices.size());
    level.m_Record.m_uiIndexCount = uint32_t(mesh.m_Indices.size());
    // The bounds are four groups of four floats: minimum, maximum, then both again. The fourth
    // float of each group keeps the record's default.
    for (int i = 0; i < 3; ++i)
    {
        // Local and world boxes alike: the entity places the mesh.
        level.m_Record.m_Base.m_afBounds[i] = afMin[i];
        level.m_Record.m_Base.m_afBounds[4 + i] = afMax[i];
        level.m_Record.m_Base.m_afBounds[8 + i] = afMin[i];
        level.m_Record.m_Base.m_afBounds[12 + i] = afMax[i];
    }
    for (uint8_t i = 0; i < 8; ++i)
        level.m_Record.m_aucUnitMap[i] = i;

    OvPackEntitySection section = OvPackMakeSection(afMin, afMax, -1, -1);
    // Bit 0 is set for every section, the queue takes bits 5 to 12 and the effect bits 1, 3 and 4
    // lie below it. Queue 3 with bloom gives 1 | 0x60 | 2 = 0x63. The mask keeps a queue above 255
    // from spilling into higher bits.
    section.m_Record.m_uiSubmitFlags =
        uint16_t(1u | ((mesh.m_uiQueue & 0xFFu) << 5) | uiEffectSubmit);
    section.m_Record.m_uiFlags = mesh.m_uiSectionFlags;
    OvEntityPacketRecord packet =
        OvPackMakePacket(0, uint16_t(mesh.m_Indices.size() / 3), iMaterialChunk);
    // The packet covers all vertices of the mesh. Its 16-bit vertex span and triangle count hold
    // because Build allows at most 65,535 of each.
    packet.m_uiFirstVertex = 0;
    packet.m_uiVertexSpan = uint16_t(mesh.m_Vertices.size());
    section.m_Packets.push_back(packet);
    level.m_Sections.push_back(section);

    // Each attribute gets a byte stream of its own, in vertex order, so entry i of each describes
    // vertex i. A quad gives 64 bytes of positions, 16 of colours, 32 of texture coordinates and
    // 12 of indices.
    std::vector<uint8_t> positions, normals, colours, uvs, indices;
    for (const OvLevelVertex& v : mesh.m_Vertices)
    {
        Append(positions, v.x);
        Append(positions, v.y);
        Append(positions, v.z);
        Append(positions, 1.0f);
        // The mesh has a single normal, repeated for each vertex with a fourth component of 0,
        // while positions carry 1. The bytes are gathered in any case but become a stream only
        // when m_bNormals is set.
        for (float f : {mesh.m_afNormal[0], mesh.m_afNormal[1], mesh.m_afNormal[2], 0.0f})
            Append(normals, f);
        // Stored colours are blue, green, red, alpha.
        colours.insert(colours.end(), {v.m_Colour.b, v.m_Colour.g, v.m_Colour.r, v.m_Colour.a});
        Append(uvs, v.u);
        Append(uvs, v.v);
    }
    for (uint16_t uiIndex : mesh.m_Indices)
        Append(indices, uiIndex);
    level.m_aStreams[OV_STREAMS_POSITION].push_back(positions);
    if (mesh.m_bNormals)
        level.m_aStreams[OV_STREAMS_NORMAL].push_back(normals);
    level.m_aStreams[OV_STREAMS_COLOUR].push_back(colours);
    level.m_aStreams[OV_STREAMS_TEXCOORD].push_back(uvs);
    level.m_aStreams[OV_STREAMS_INDEX].push_back(indices);
    return level;
}
}  // namespace

// Adding 127 before dividing by 255 rounds to the nearest step instead of down. (200, 100, 50)
// becomes 24, 25 and 6, packed as 0xC326. Alpha is dropped.
uint16_t OvPackColour565(OvRGBA colour)
{
    const uint32_t r = (uint32_t(colour.r) * 31 + 127) / 255;
    const uint32_t g = (uint32_t(colour.g) * 63 + 127) / 255;
    const uint32_t b = (uint32_t(colour.b) * 31 + 127) / 255;
    return uint16_t((r << 11) | (g << 5) | b);
}

// Repeats each channel's top bits in its low bits, so that 0 stays 0 and the highest step reaches
// 255. 0xC326 comes back as (198, 101, 49), close to the (200, 100, 50) it was made from. Alpha is
// set to 255.
OvRGBA OvUnpackColour565(uint16_t uiColour)
{
    const uint32_t r = (uiColour >> 11) & 31u;
    const uint32_t g = (uiColour >> 5) & 63u;
    const uint32_t b = uiColour & 31u;
    return OvRGBA(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255);
}

// The corners are relative to the entity's position. Position, queue, flags and normal keep their
// defaults, and a caller that needs others sets them on the result, as OvPackFirstPictureLevel
// does.
OvLevelMesh OvLevelMesh::Quad(const std::string& name, const float (&afCorners)[4][3], OvRGBA colour,
                              int32_t iMaterial)
{
    OvLevelMesh mesh;
    mesh.m_Name = name;
    mesh.m_iMaterial = iMaterial;
    // Same order as the corners, so v = 0 falls on the top edge and v = 1 on the bottom edge.
    const float afUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        OvLevelVertex vertex;
        vertex.x = afCorners[i][0];
        vertex.y = afCorners[i][1];
        vertex.z = afCorners[i][2];
        vertex.m_Colour = colour;
        vertex.u = afUV[i][0];
        vertex.v = afUV[i][1];
        mesh.m_Vertices.push_back(vertex);
    }
    // Both triangles share the diagonal from corner 0 to corner 2 and run round the quad in the
    // same direction, so face culling treats them alike.
    mesh.m_Indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// All references are checked before the first chunk is added, so the writer is untouched when this
// answers false. The chunk index lists are emptied first and afterwards hold indices into this
// call's writer only.
bool OvLevelImageBuilder::Build(OvImageWriter& rWriter)
{
    m_Error.clear();
    m_TextureChunks.clear();
    m_MaterialChunks.clear();
    m_EntityChunks.clear();
    m_ProjectorChunks.clear();
    m_ViewChunks.clear();
    for (const OvLevelMaterial& material : m_Materials)
    {
        // A negative index passes, since it means no texture, and is turned into chunk -1 further
        // down. Materials of meshes are treated the same way.
        if (material.m_iTexture >= int32_t(m_Textures.size()))
        {
            m_Error = "level: material \"" + material.m_Name + "\" names texture " +
                      std::to_string(material.m_iTexture) + " of " + std::to_string(m_Textures.size());
            return false;
        }
    }
    for (const OvLevelMesh& mesh : m_Meshes)
    {
        if (mesh.m_iMaterial >= int32_t(m_Materials.size()))
        {
            m_Error = "level: mesh \"" + mesh.m_Name + "\" names material " + std::to_string(mesh.m_iMaterial) +
                      " of " + std::to_string(m_Materials.size());
            return false;
        }
        const bool bIndicesFit = std::all_of(mesh.m_Indices.begin(), mesh.m_Indices.end(),
                                             [&mesh](uint16_t i) { return i < mesh.m_Vertices.size(); });
        // These limits guard the 16-bit casts in PackMesh, and unplaced meshes are checked too
        // because projectors and views may copy them. With 4 vertices, the indices 0, 1, 2, 0, 2,
        // 3 pass, while a seventh index or an index of 4 fails. A mesh with vertices but no
        // indices passes as zero triangles.
        if (mesh.m_Vertices.empty() || mesh.m_Vertices.size() > 65535 || mesh.m_Indices.size() % 3 != 0 ||
            mesh.m_Indices.size() / 3 > 65535 || !bIndicesFit)
        {
            m_Error = "level: mesh \"" + mesh.m_Name + "\" has indices that do not make triangles of its vertices";
            return false;
        }
    }
    for (const OvLevelProjector& projector : m_Projectors)
    {
        // Unlike a mesh's material, the mesh of a projector is not optional, so -1 is refused. The
        // same holds for views below.
        if (projector.m_iMesh < 0 || projector.m_iMesh >= int32_t(m_Meshes.size()))
        {
            m_Error = "level: projector \"" + projector.m_Name + "\" names mesh " +
                      std::to_string(projector.m_iMesh) + " of " + std::to_string(m_Meshes.size());
            return false;
        }
    }

    for (const OvLevelView& view : m_Views)
    {
        if (view.m_iMesh < 0 || view.m_iMesh >= int32_t(m_Meshes.size()))
        {
            m_Error = "level: view \"" + view.m_Name + "\" names mesh " + std::to_string(view.m_iMesh) + " of " +
                      std::to_string(m_Meshes.size());
            return false;
        }
    }

    for (const OvLevelTexture& texture : m_Textures)
        m_TextureChunks.push_back(OvPackAddTexture(rWriter, PackTexture(texture)));
    for (const OvLevelMaterial& material : m_Materials)
    {
        // Translates the level's own index into the chunk index that the texture loop has just
        // recorded at the same position.
        const int32_t iTexture = material.m_iTexture < 0 ? -1 : int32_t(m_TextureChunks[size_t(material.m_iTexture)]);
        m_MaterialChunks.push_back(OvPackAddMaterial(rWriter, PackMaterial(material, iTexture)));
    }
    // Adds a new data block at each call and answers its index. It may run only after the material
    // loop, because it looks up m_MaterialChunks.
    const auto meshBlock = [&](const OvLevelMesh& mesh) {
        const int32_t iMaterial = mesh.m_iMaterial < 0 ? -1 : int32_t(m_MaterialChunks[size_t(mesh.m_iMaterial)]);
        const uint32_t uiEffects = mesh.m_iMaterial < 0 ? 0u : EffectSubmitFlags(m_Materials[size_t(mesh.m_iMaterial)]);
        return int32_t(rWriter.AddDataBlock(OvPackEntityResource({PackMesh(mesh, iMaterial, uiEffects)})));
    };
    for (const OvLevelMesh& mesh : m_Meshes)
    {
        // A skipped mesh leaves no gap in m_EntityChunks. With meshes placed, unplaced and placed,
        // the third mesh's chunk is entry 1, so a mesh index cannot be used there directly.
        if (!mesh.m_bPlaced)
            continue;
        OvDefEntityHeaderRecord record = OvPackDefaultEntityHeaderRecord();
        // As an exported entity: enabled, rendering and updating.
        record.m_Base.m_uiBaseFlags = kExportedBaseFlags | (mesh.m_bRuntimeLit ? kRuntimeLitBaseFlag : 0u);
        if (mesh.m_fYawDegrees != 0.0f)
        {
            // Rows are the axes: X then Z turned about Y.
            const double fRadians = double(mesh.m_fYawDegrees) * 3.14159265358979323846 / 180.0;
            const float c = float(std::cos(fRadians)), s = float(std::sin(fRadians));
            // Only the X and Z rows change; the Y row stays as it is. At 90 degrees the X axis
            // becomes (0, 0, -1) and the Z axis (1, 0, 0), so a mesh that faced +z faces +x.
            record.m_afLocalMatrix[0] = c;
            record.m_afLocalMatrix[2] = -s;
            record.m_afLocalMatrix[8] = s;
            record.m_afLocalMatrix[10] = c;
        }
        record.m_afLocalMatrix[12] = mesh.m_afPosition[0];
        record.m_afLocalMatrix[13] = mesh.m_afPosition[1];
        record.m_afLocalMatrix[14] = mesh.m_afPosition[2];
        record.m_uiRenderFlags = mesh.m_uiRenderFlags;
        record.m_iAnimatorChannel = mesh.m_iAnimatorChannel;
        record.m_uiTransformFlags = mesh.m_uiTransformFlags;
        OvPackHeader header = OvPackEntityHeader(mesh.m_Name, record);
        // The block has to be added before the header, which carries the block's index.
        header.m_iDataBlock = meshBlock(mesh);
        m_EntityChunks.push_back(rWriter.AddHeader(header));
    }
    // Each projector has a data block of its own: a block belongs to one chunk.
    for (const OvLevelProjector& projector : m_Projectors)
    {
        // Only the geometry and material of the named mesh are used. Its position and yaw play no
        // part, as the projector's own translation places it.
        OvDefProjectorHeaderRecord record = OvPackDefaultProjectorRecord();
        record.m_afLocalMatrix[12] = projector.m_afPosition[0];
        record.m_afLocalMatrix[13] = projector.m_afPosition[1];
        record.m_afLocalMatrix[14] = projector.m_afPosition[2];
        record.m_fHorizFov = projector.m_fHorizFov;
        record.m_fVertFov = projector.m_fVertFov;
        m_ProjectorChunks.push_back(rWriter.AddHeader(
            OvPackProjectorHeader(projector.m_Name, record, meshBlock(m_Meshes[size_t(projector.m_iMesh)]))));
    }
    for (const OvLevelView& view : m_Views)
    {
        OvDefViewHeaderRecord record = OvPackDefaultViewRecord();
        record.m_Base.m_uiBaseFlags = kExportedBaseFlags;
        record.m_afLocalMatrix[12] = view.m_afPosition[0];
        record.m_afLocalMatrix[13] = view.m_afPosition[1];
        record.m_afLocalMatrix[14] = view.m_afPosition[2];
        record.m_afProjection[0] = view.m_afAngles[0];
        record.m_afProjection[1] = view.m_afAngles[1];
        record.m_uiViewWord = view.m_uiWord;
        const int32_t iBlock = meshBlock(m_Meshes[size_t(view.m_iMesh)]);
        // Both kinds share one record layout and differ only in the header function that wraps it.
        m_ViewChunks.push_back(rWriter.AddHeader(view.m_eKind == OvLevelView::Kind::Reflector
                                                     ? OvPackReflectorHeader(view.m_Name, record, iBlock)
                                                     : OvPackRenderTargetHeader(view.m_Name, record, iBlock)));
    }
    return true;
}

// A failed Build has already set m_Error; only a failure of the writer itself has to be copied
// over. The chunk index lists stay filled afterwards, so a caller can find its chunks in the
// bytes.
bool OvLevelImageBuilder::Write(std::vector<uint8_t>& rBytes)
{
    OvImageWriter writer;
    if (!Build(writer))
        return false;
    if (!writer.Write(rBytes))
    {
        m_Error = writer.GetError();
        return false;
    }
    return true;
}

// Works as Write does, and when the level fails its checks the writer is never asked for the file.
bool OvLevelImageBuilder::WriteFile(const std::string& path)
{
    OvImageWriter writer;
    if (!Build(writer))
        return false;
    if (!writer.WriteFile(path))
    {
        m_Error = writer.GetError();
        return false;
    }
    return true;
}

OvLevelImageBuilder OvPackFirstPictureLevel(const std::string& prefix)
{
    // Seen from the origin looking down +z: a large opaque quad at depth 10, a
    // nearer opaque quad in front of part of it, a translucent quad half over it
    // and half over the clear colour, and a tinted quad on its own. Each quad is
    // centred on its entity's position.
    OvLevelImageBuilder level;
    level.m_Textures = {{prefix + "Tex_Clay", 4, 4, false, OvRGBA(200, 100, 50, 255)},
                        {prefix + "Tex_Lemon", 8, 8, true, OvRGBA(255, 255, 0, 255)}};
    // The values follow the member order of the struct: name, texture index, translucent,
    // two-sided. Inserting a member in the middle of OvLevelMaterial or OvLevelTexture would shift
    // them.
    level.m_Materials = {{prefix + "Mat_Clay", 0, false, true}, {prefix + "Mat_Glass", 1, true, true}};
    struct Placement
    {
        const char* m_pcName;
        float m_afCentre[3];
        float m_fHalfWidth;
        float m_fHalfHeight;
        OvRGBA m_Colour;
        int32_t m_iMaterial;
        uint32_t m_uiQueue;
    };
    // The nearer opaque quad comes first, so that whatever order the opaque queue
    // keeps, the farther one is drawn after it and only the depth test hides it.
    const Placement aPlacements[] = {
        {"Front", {-2.0f, 0.0f, 5.0f}, 0.5f, 1.0f, OvRGBA(0, 255, 255, 255), 0, 0},
        {"Back", {-4.0f, 0.0f, 10.0f}, 5.0f, 4.0f, OvRGBA(255, 255, 255, 255), 0, 0},
        {"Glass", {0.8f, 0.0f, 8.0f}, 1.6f, 0.8f, OvRGBA(0, 255, 255, 128), 1, 3},
        {"Tint", {6.0f, -6.0f, 10.0f}, 2.0f, 2.0f, OvRGBA(255, 128, 255, 255), 0, 0},
    };
    // Dividing x by depth shows the overlaps seen from the origin: Back covers -0.9 to 0.1, Front
    // -0.5 to -0.3 inside it, and Glass -0.1 to 0.3, so Back's right edge runs through the middle
    // of Glass. Tint covers 0.4 to 0.8 and touches none of them. Moving or resizing one quad
    // changes these relations.
    for (const Placement& p : aPlacements)
    {
        const float w = p.m_fHalfWidth;
        const float h = p.m_fHalfHeight;
        const float afCorners[4][3] = {{-w, h, 0.0f}, {w, h, 0.0f}, {w, -h, 0.0f}, {-w, -h, 0.0f}};
        OvLevelMesh mesh = OvLevelMesh::Quad(prefix + p.m_pcName, afCorners, p.m_Colour, p.m_iMaterial);
        std::memcpy(mesh.m_afPosition, p.m_afCentre, sizeof(mesh.m_afPosition));
        mesh.m_uiQueue = p.m_uiQueue;
        level.m_Meshes.push_back(mesh);
    }
    return level;
}
