#pragma once
// OvPackLevelImage: builds one definition image holding a small level from the
// texture, material and entity writers: the texture chunks first, then the
// material chunks (their stages name textures by chunk index, so textures must
// come first), then the entity chunks, each with its mesh resource as a data
// block. A mesh is one section with one packet of triangles over its own
// vertices (position, one colour stream, one texture-coordinate set), drawn with
// one of the level's materials, and placed by the translation of its entity's
// local matrix.
//
// OvPackFirstPictureLevel is the level the first-picture test draws: two solid
// textures (one ARGB8888, one DXT1), an opaque and a translucent material, and
// four quads facing the camera at known places and depths (see the .cpp).
//
// Ownership: plain values. Thread: any. Errors: Build answers false with a
// message for a material naming a texture, or a mesh naming a material, that the
// level does not have, or a mesh whose indices do not fit its vertices.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvRGBA.h"
#include "render/gl/OvDefMaterialHeaderRecord.h"
#include "tools/pack/OvImageWriter.h"

struct OvLevelTexture
{
    std::string m_Name;
    uint16_t m_uiWidth = 4;
    uint16_t m_uiHeight = 4;
    bool m_bDxt1 = false;          // one solid DXT1 block per 4 x 4 texels, else ARGB8888
    OvRGBA m_Colour;               // the solid colour (DXT1: rounded to 565)
    bool m_bSoftDot = false;       // ARGB only: alpha falls from the colour's at the centre to 0 at the rim
};

struct OvLevelMaterial
{
    std::string m_Name;
    int32_t m_iTexture = -1;       // index into the level's textures, -1 for none
    bool m_bTranslucent = false;   // alpha blend "Over (SrcModDst)", no depth writes
    bool m_bTwoSided = true;       // no face culling
    bool m_bMirrored = false;      // one-sided and drawn mirrored: front faces are culled
    bool m_bAccumulate = false;    // "Accumulate": its sections are drawn into the accumulation list too
    bool m_bBloom = false;         // "Bloom": its sections are drawn into the bloom list too
    bool m_bGlow = false;          // "Glow": its sections are drawn into the glow list too
    bool m_bAdditive = false;      // blended "Add (SrcModPlusDst)", no depth writes (over m_bTranslucent)
    // Key word 0 as authored ("ShaderCodeState"): the definition index in bits
    // 1-6, option bits such as "ShaderSb_UserBit0" (bit 25) that give the
    // material shader keys of its own.
    uint32_t m_uiShaderCode = OV_MATERIAL_DEFAULT_SHADER_CODE;
};

struct OvLevelVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    OvRGBA m_Colour;
    float u = 0.0f;
    float v = 0.0f;
};

struct OvLevelMesh
{
    std::string m_Name;
    std::vector<OvLevelVertex> m_Vertices;   // at most 65,535
    std::vector<uint16_t> m_Indices;         // triangles
    int32_t m_iMaterial = -1;                // index into the level's materials
    uint32_t m_uiQueue = 0;                  // display-list queue of the section (3: default alpha)
    uint32_t m_uiSectionFlags = 0;           // the section's flags (bit 0: drawn into shadow maps)
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};   // translation of the entity's local matrix
    float m_fYawDegrees = 0.0f;              // turn about the vertical axis; 0 faces +z
    uint32_t m_uiRenderFlags = 0x2000u;      // the entity chunk's render flags (a new definition's)
    uint32_t m_uiTransformFlags = 0;         // the definition's transform flags (2: InheretTransform)
    int32_t m_iAnimatorChannel = 0;          // the channel of the animator above that places the entity
                                             // (an entity without an animator above stays where it is put)
    bool m_bRuntimeLit = false;              // lit by the runtime lights (base flag bit 25)
    bool m_bNormals = false;                 // a normal stream (the second stream) of m_afNormal
    bool m_bPlaced = true;                   // false: no entity chunk of its own (a template that
                                             // only projectors and views copy)
    float m_afNormal[3] = {0.0f, 0.0f, 1.0f};

    // A quad of two triangles from its four corners (top left, top right,
    // bottom right, bottom left), one colour, UV (0, 0) to (1, 1).
    static OvLevelMesh Quad(const std::string& name, const float (&afCorners)[4][3], OvRGBA colour,
                            int32_t iMaterial);
};

// A projector whose chunk carries its own copy of a level mesh's resource: the
// projected picture is that mesh's material and texture.
struct OvLevelProjector
{
    std::string m_Name;
    int32_t m_iMesh = -1;                         // index into the level's meshes
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};   // translation of the projector's local matrix
    float m_fHorizFov = 90.0f;                    // degrees
    float m_fVertFov = 90.0f;                     // degrees
};

// A reflector or render-target entity whose chunk carries its own copy of a
// level mesh (a quad with its normal stream): the mesh's x and y extents size
// it, its first normal faces it and its material's stage-0 texture is the render
// target it draws into.
struct OvLevelView
{
    enum class Kind
    {
        Reflector,
        RenderTarget,
    };
    std::string m_Name;
    Kind m_eKind = Kind::Reflector;
    int32_t m_iMesh = -1;                         // index into the level's meshes
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};   // translation of the entity's local matrix
    uint32_t m_uiWord = 0;                        // reflector flags or render-target update word
    float m_afAngles[2] = {90.0f, 90.0f};         // first and second angle, degrees
};

class OvLevelImageBuilder
{
public:
    std::vector<OvLevelTexture> m_Textures;
    std::vector<OvLevelMaterial> m_Materials;
    std::vector<OvLevelMesh> m_Meshes;
    std::vector<OvLevelProjector> m_Projectors;
    std::vector<OvLevelView> m_Views;

    // Adds every chunk to the writer (textures, materials, entities, projectors,
    // reflectors and render targets); false with
    // a message when the level refers to something it does not hold.
    bool Build(OvImageWriter& rWriter);
    // Build into a new writer and write the file's bytes.
    bool Write(std::vector<uint8_t>& rBytes);
    bool WriteFile(const std::string& path);
    const std::string& GetError() const { return m_Error; }

    // Chunk-header indices of the last Build: textures, materials, entities (one
    // per placed mesh, in mesh order), projectors, views.
    std::vector<uint32_t> m_TextureChunks;
    std::vector<uint32_t> m_MaterialChunks;
    std::vector<uint32_t> m_EntityChunks;
    std::vector<uint32_t> m_ProjectorChunks;
    std::vector<uint32_t> m_ViewChunks;

private:
    std::string m_Error;
};

// 565 of an 8-bit colour (rounded), and back as the texture unit expands it.
uint16_t OvPackColour565(OvRGBA colour);
OvRGBA OvUnpackColour565(uint16_t uiColour);

// The first-picture level; pcPrefix starts every name.
OvLevelImageBuilder OvPackFirstPictureLevel(const std::string& prefix = "FirstPicture_");
