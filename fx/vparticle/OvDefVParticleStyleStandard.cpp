/*
 * Declares the standard style's settings, checks them at reset and hands them out ready to read.
 * Reset drops references of the wrong class and turns TexTilesDim into the tile table; until then
 * the table holds the single whole rectangle from the constructor. A changed TexTilesDim reaches
 * GetTile only through RebuildTiles. The ramp getters test the class themselves, so they do not
 * depend on Reset having run.
 */
#include "fx/vparticle/OvDefVParticleStyleStandard.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/vparticle/OvSgVParticleStyleStandard.h"
#include "logic/OvDefRamp.h"
#include "logic/OvDefRampContainers.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
constexpr uint32_t KIND_CHECK_BOX = ATTR_TYPE_U32 | (ATTR_WIDGET_FLAG_BIT << ATTR_WIDGET_SHIFT);
constexpr uint32_t KIND_LIST = ATTR_TYPE_U32 | (ATTR_WIDGET_ENUM << ATTR_WIDGET_SHIFT);
constexpr uint32_t KIND_COLOUR = ATTR_TYPE_VECTOR4 | (ATTR_WIDGET_BUTTON << ATTR_WIDGET_SHIFT);
constexpr uint32_t TILES_DIM_MAX = 4096;
// The order must follow the OV_VFADE constants, since a name's position is the value it stands
// for: "InOut" is fourth and OV_VFADE_IN_OUT is 3.
constexpr const char* FADE_NAMES[] = {"n/a", "Out", "In", "InOut", "OutIn"};
constexpr const char* TILE_MODE_NAMES[] = {"Static(Arg)", "Random(All)", "Animate(Lifetime)"};

template <size_t N>
void AddNames(OvAttribute* pAttribute, const char* const (&apcNames)[N])
{
    if (pAttribute)
        for (const char* pcName : apcNames)
            pAttribute->AddEnumName(pcName);
}

// Takes the field by reference so that the released pointer is also cleared in the definition;
// otherwise the destructor would release it a second time.
void DropUnless(OvNodeBase*& rpNode, bool bKeep)
{
    if (rpNode && !bKeep)
    {
        OvNodeBase::Release(rpNode);
        rpNode = nullptr;
    }
}
}  // namespace

OvVParticleRow VParticleRampLookup(const OvDefRampMultiPointVector4* pRamp, float fTime)
{
    const uint32_t uiCount = pRamp ? pRamp->GetKeyCount() : 0;
    if (uiCount == 0)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const auto row = [](const OvVector4& v) { return OvVParticleRow{v.x, v.y, v.z, v.w}; };
    const std::vector<float>& rKeys = pRamp->m_Positions;
    // The last key is tested before the first, so a ramp with a single key gives its one value for
    // times on either side of it.
    if (fTime >= rKeys[uiCount - 1])
        return row(pRamp->m_Values[uiCount - 1]);
    if (fTime <= rKeys[0])
        return row(pRamp->m_Values[0]);
    for (uint32_t i = 1; i < uiCount; ++i)
    {
        // The first key above the time ends the search, so the key before it is at or below the
        // time and the divisor stays above zero, even with duplicate keys. With keys 0, 0.5 and 1,
        // time 0.75 stops at i = 2 with f = 0.5, an even mix of the last two values.
        if (rKeys[i] > fTime)
        {
            const float f = (fTime - rKeys[i - 1]) / (rKeys[i] - rKeys[i - 1]);
            const OvVector4& a = pRamp->m_Values[i - 1];
            const OvVector4& b = pRamp->m_Values[i];
            return {(1.0f - f) * a.x + f * b.x, (1.0f - f) * a.y + f * b.y, (1.0f - f) * a.z + f * b.z,
                    (1.0f - f) * a.w + f * b.w};
        }
    }
    // Only a time that is not a number gets here, as every comparison with it fails.
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

OvDefVParticleStyleStandard::OvDefVParticleStyleStandard()
{
    m_Tiles.push_back({0.0f, 0.0f, 1.0f, 1.0f});
}

OvDefVParticleStyleStandard::~OvDefVParticleStyleStandard()
{
    OvNodeBase::Release(AttachColourRamp);
    OvNodeBase::Release(AttachScaleRamp);
    OvNodeBase::Release(ReferenceMaterial);
    AttachColourRamp = AttachScaleRamp = ReferenceMaterial = nullptr;
}

void OvDefVParticleStyleStandard::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_VPARTICLE_STYLE_ICON;
    s_Rtti.m_pcIcon2 = OV_VPARTICLE_STYLE_ICON;
    if (!pRoot)
        return;
    const OvAttributeDeclarer decl{pRoot};
    const auto nodeRef = [&decl](const char* pcName, OvNodeBase** ppField, const char* pcFilter) {
        if (OvAttribute* pAttribute = decl.Add(pcName, ATTR_TYPE_NODE_POINTER, ppField))
            pAttribute->AddEnumName(pcFilter);
    };
    decl.Group("Material");
    nodeRef("ReferenceMaterial", &ReferenceMaterial, "OvDefMaterialNode");
    decl.Add("LitParticles", KIND_CHECK_BOX, &LitParticles);
    decl.Group("Colour");
    AddNames(decl.Add("AlphaFade", KIND_LIST, &AlphaFade), FADE_NAMES);
    nodeRef("AttachColourRamp", &AttachColourRamp, "OvDefRamp");
    decl.Add("LockColourRand", KIND_CHECK_BOX, &LockColourRand);
    decl.Add("ColourMin", KIND_COLOUR, &ColourMin);
    decl.Add("ColourMax", KIND_COLOUR, &ColourMax);
    decl.Add("ColourLifetime", KIND_CHECK_BOX, &ColourLifetime);
    decl.Group("Scale");
    AddNames(decl.Add("ScaleFade", KIND_LIST, &ScaleFade), FADE_NAMES);
    nodeRef("AttachScaleRamp", &AttachScaleRamp, "OvDefRampMultiPointVector4");
    decl.Add("LockScaleRand", KIND_CHECK_BOX, &LockScaleRand);
    decl.Add("ScaleMin", ATTR_TYPE_VECTOR4, &ScaleMin);
    decl.Add("ScaleMax", ATTR_TYPE_VECTOR4, &ScaleMax);
    decl.Add("ScalePerS", ATTR_TYPE_VECTOR3, &ScalePerS);
    decl.Add("PosRotOffset", ATTR_TYPE_VECTOR4, &PosRotOffset);
    decl.Group("Motion");
    decl.Add("AccMin", ATTR_TYPE_F32, &AccMin);
    decl.Add("AccMax", ATTR_TYPE_F32, &AccMax);
    decl.Group("Tiles");
    pRoot->AddAttribute("TexTilesDim", MakeAttributeType(ATTR_TYPE_U32, 0, TILES_DIM_MAX), &TexTilesDim);
    AddNames(decl.Add("TexTilesMode", KIND_LIST, &TexTilesMode), TILE_MODE_NAMES);
    decl.Add("TexTilesArg", ATTR_TYPE_U32, &TexTilesArg);
}

int OvDefVParticleStyleStandard::Reset(OvMessage*)
{
    // Leaving this early keeps the old tiles and references and does not mark a reset as pending.
    if (!ReferenceMaterial)
        return 0;
    DropUnless(AttachColourRamp, dynamic_cast<OvDefRampMultiPointVector4*>(AttachColourRamp) != nullptr);
    DropUnless(AttachScaleRamp, dynamic_cast<OvDefRamp*>(AttachScaleRamp) != nullptr);
    // A material of the wrong class becomes null here, yet the remaining steps still run and the
    // result is 1.
    DropUnless(ReferenceMaterial, dynamic_cast<OvDefMaterialNode*>(ReferenceMaterial) != nullptr);
    RebuildTiles();
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

OvSgNode* OvDefVParticleStyleStandard::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                      int bWithChildren)
{
    return InstantiateStyle(new OvSgVParticleStyleStandard, uiId, pcName, pParent, bWithChildren);
}

void OvDefVParticleStyleStandard::RebuildTiles()
{
    m_Tiles.clear();
    const uint32_t uiDim = TexTilesDim;
    if (uiDim == 0)
    {
        m_Tiles.push_back({0.0f, 0.0f, 1.0f, 1.0f});
        return;
    }
    // Tile i * D + j covers column j of row i. With D = 2, b is 0.5, so tile 1 is (0.5, 0, 1, 0.5)
    // and tile 2 is (0, 0.5, 0.5, 1). The default D = 1 gives the same whole rectangle as 0.
    const float b = 1.0f / float(uiDim);
    // The table grows with the square of the dimension: the attribute's limit of 4096 means
    // 16,777,216 rectangles.
    m_Tiles.reserve(size_t(uiDim) * uiDim);
    for (uint32_t i = 0; i < uiDim; ++i)
        for (uint32_t j = 0; j < uiDim; ++j)
            m_Tiles.push_back({float(j) * b, float(i) * b, b + float(j) * b, float(i) * b + b});
}

OvVParticleRow OvDefVParticleStyleStandard::GetTile(uint32_t uiTile) const
{
    return uiTile < m_Tiles.size() ? m_Tiles[uiTile] : OvVParticleRow{0.0f, 0.0f, 0.0f, 0.0f};
}

const OvDefRampMultiPointVector4* OvDefVParticleStyleStandard::GetColourRamp() const
{
    const auto* pRamp = dynamic_cast<const OvDefRampMultiPointVector4*>(AttachColourRamp);
    // A ramp without keys counts as no ramp, so a caller that gets a pointer can rely on at least
    // one key.
    return pRamp && pRamp->GetKeyCount() != 0 ? pRamp : nullptr;
}

OvDefRamp* OvDefVParticleStyleStandard::GetScaleRamp() const
{
    // Accepts every kind of ramp and does not look at its keys, unlike the colour getter.
    return dynamic_cast<OvDefRamp*>(AttachScaleRamp);
}
