// Material binding for drawing: OvDefMaterialNode::Bind, OvMaterialOverride::Bind
// and OvDefMaterialNode::Apply. A bind composes the draw's colours and state
// words, completes the shader key from the draw, finds the shader, rebuilds the
// constant lists it needs and hands everything to the OpenGL material state.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/OvDisplayList.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvMaterialOverride.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvShadowTargetServices.h"
#include "render/gl/OvWindowManagerBase.h"

namespace
{
// Tested against the entry's flags in both binds, where it swaps cull modes 1 and 2.
constexpr uint32_t OV_ENTRY_MIRRORED = 1u << 20;
constexpr uint32_t OV_SECTION_TRANSLUCENT = 1u << 2;
constexpr uint32_t OV_WINDOW_NO_SPECULAR = 1u << 9;
// Compared with bits 8 to 11 of each stage's flags, and only when the quality level is 0 or 1.
constexpr uint32_t OV_UV_KIND_LOW_QUALITY_REFUSED = 6;

// Null when there is no window manager or no current window, so callers have to test the result.
OvSgWindowNodeBase* CurrentWindow()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
}

uint32_t WindowFlags()
{
    const OvSgWindowNodeBase* pWindow = CurrentWindow();
    return pWindow ? pWindow->GetFlags() : 0u;
}

// The flags of the window whose lists are being drawn (the current window is
// gone once the frame's jobs run).
uint32_t DrawingWindowFlags()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetDrawingWindowNode() : nullptr;
    return pWindow ? pWindow->GetFlags() : 0u;
}

OvfRGBA Add(const OvfRGBA& a, const OvfRGBA& b)
{
    return OvfRGBA(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a);
}

OvfRGBA Mul(const OvfRGBA& a, const OvfRGBA& b)
{
    return OvfRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Callers pass masked words such as lw & (1u << 27) for bOn. The conversion to bool turns any
// non-zero value into true, so no shift down is needed. uiBit must stay below 32.
void SetBit(uint32_t& ruiWord, uint32_t uiBit, bool bOn)
{
    ruiWord = bOn ? (ruiWord | (1u << uiBit)) : (ruiWord & ~(1u << uiBit));
}

// Replaces one field and leaves the other bits alone. A value too wide for the field is cut, not
// spilled into its neighbour: shift 4, width 4 and value 0x13 store 3 in bits 4 to 7. uiWidth must
// stay below 32, or the shift that builds the mask is undefined.
void SetField(uint32_t& ruiWord, uint32_t uiShift, uint32_t uiWidth, uint32_t uiValue)
{
    const uint32_t uiMask = ((1u << uiWidth) - 1u) << uiShift;
    ruiWord = (ruiWord & ~uiMask) | ((uiValue << uiShift) & uiMask);
}

// The render override mask; a later row wins over an earlier one.
uint32_t ApplyOverrideMask(uint32_t uiA, uint32_t uiMask)
{
    if (uiMask & (1u << 0))
        SetField(uiA, OV_MS_FILL_SHIFT, 2, 1);
    if (uiMask & (1u << 2))
        SetField(uiA, 0, 2, 0);
    if (uiMask & (1u << 6))
        SetField(uiA, OV_MS_DEPTH_FUNC_SHIFT, 3, 7);
    if (uiMask & (1u << 7))
        uiA &= ~OV_MS_DEPTH_WRITE;
    // Shares the depth function field with bit 6, so a mask of 0x140 writes 7 first and ends with
    // 1.
    if (uiMask & (1u << 8))
        SetField(uiA, OV_MS_DEPTH_FUNC_SHIFT, 3, 1);
    // Shares the two cull bits with bit 2, so a mask of 0x24 ends with 2, not 0. The binds swap
    // cull modes for mirrored entries after this function, so a mode forced here is swapped as
    // well.
    if (uiMask & (1u << 5))
        SetField(uiA, 0, 2, 2);
    return uiA;
}

// What a bind reads of the draw: the render entry, its mesh resource and
// section, and the per-buffer instance record with its instance.
struct DrawView
{
    OvShaderKeyStreams m_Streams;                  // the mesh resource's stream counts
    uint32_t m_uiSectionFlags = 0;                 // bit 2 forces translucency
    uint32_t m_uiPaletteLength = 0;                // non-zero when the section is skinned
    uint32_t m_uiFlags = 0;                        // bit 20 drawn mirrored
    // The defaults are neutral: adding 0 and multiplying by 1 leave the material's colours as they
    // are.
    OvfRGBA m_ColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvfRGBA m_ColourMul{1.0f, 1.0f, 1.0f, 1.0f};
    const OvEntityConstantSet* m_pRecord = nullptr;  // of the drawn frame-buffer index
    OvSgEntityNode* m_pInstance = nullptr;
};

DrawView ViewOf(const OvDisplayListEntry& entry)
{
    // Gathers everything up front so that the binds need no further casts. When the resource is
    // not a mesh, the stream counts, section flags and palette length keep their defaults.
    DrawView view;
    // The packet is a mesh section only in entries whose resource is a mesh.
    if (const auto* pResource = dynamic_cast<const OvResEntity*>(entry.m_pResource))
    {
        OvShaderKeyStreams& rStreams = view.m_Streams;
        rStreams.m_uiPositionStreams = pResource->GetStreamCount(OV_STREAMS_POSITION);
        rStreams.m_uiNormalStreams = pResource->GetStreamCount(OV_STREAMS_NORMAL);
        rStreams.m_uiColourStreams = pResource->GetStreamCount(OV_STREAMS_COLOUR);
        rStreams.m_uiTexCoordStreams = pResource->GetStreamCount(OV_STREAMS_TEXCOORD);
        rStreams.m_uiIndexStreams = pResource->GetStreamCount(OV_STREAMS_INDEX);
        rStreams.m_uiSkinIndexStreams = pResource->GetStreamCount(OV_STREAMS_SKIN_INDEX);
        rStreams.m_uiSkinWeightStreams = pResource->GetStreamCount(OV_STREAMS_SKIN_WEIGHT);
        // The size is that of the destination, so the resource's map must be at least as large.
        std::memcpy(rStreams.m_aucUnitMap, pResource->m_aucUnitMap, sizeof(rStreams.m_aucUnitMap));
        rStreams.m_uiMorphChannelCount = pResource->m_uiMorphChannelCount;
        // This cast is unchecked and relies on the mesh test above. A null packet leaves the
        // section flags and palette length at 0, which means neither forced translucency nor a
        // palette.
        if (const auto* pSection = static_cast<const OvEntitySection*>(entry.m_pPacket))
        {
            view.m_uiSectionFlags = pSection->m_uiFlags;
            view.m_uiPaletteLength = pSection->m_uiPaletteLength;
        }
    }
    // The flags are stored twice: this copy travels with the streams into
    // BuildShaderKeyFromStages, the next one serves the mirrored test.
    view.m_Streams.m_uiEntryFlags = entry.m_uiFlags;
    view.m_uiFlags = entry.m_uiFlags;
    view.m_ColourAdd = OvfRGBA(entry.m_afColourAdd[0], entry.m_afColourAdd[1], entry.m_afColourAdd[2],
                               entry.m_afColourAdd[3]);
    view.m_ColourMul = OvfRGBA(entry.m_afColourMul[0], entry.m_afColourMul[1], entry.m_afColourMul[2],
                               entry.m_afColourMul[3]);
    view.m_pRecord = entry.m_pInstanceRecord;
    // The record's owner wins; the entry's own instance is used only when there is no record or it
    // has no owner. The result can still be null, so users of m_pInstance must check it.
    view.m_pInstance = view.m_pRecord && view.m_pRecord->m_pOwner ? view.m_pRecord->m_pOwner
                                                                  : dynamic_cast<OvSgEntityNode*>(entry.m_pInstance);
    return view;
}

OvfRGBA ToColour(const OvVector4& v)
{
    return OvfRGBA(v.x, v.y, v.z, v.w);
}

uint32_t DefinitionBaseFlags(const OvSgEntityNode* n)
{
    // A missing definition yields 0. For an existing node CompleteKey then finds bit 25 clear and
    // treats the draw as self-lit.
    const OvNodeBase* pDef = n ? n->GetDefinition() : nullptr;
    return pDef ? pDef->m_uiBaseFlags : 0u;
}

bool HasAnimator(OvSgEntityNode* n)
{
    if (!n)
        return false;
    // The search runs before GetAnimator is read, and its own return value is not used.
    n->FindAnimatorNode();
    return n->GetAnimator() != nullptr;
}

// The two binds fill this differently. The material's Bind takes the light word from the current
// instance record and skinning from the animator; the override takes them from the entry's record
// and the section's palette length.
struct DrawInputs
{
    uint32_t m_uiLightWord = 0;
    bool m_bSkinned = false;
    bool m_bOverrideBind = false;
};

// Fills the key bits the draw decides; the rest keep the material's values.
void CompleteKey(OvShaderKey& rKey, const OvDefMaterialNodeBase& m, uint32_t uiA, const DrawView& entry,
                 const DrawInputs& inputs)
{
    // Edits the key in place. uiA must already hold the override mask, the cull swap and the
    // translucency bits, because parts of it are copied into the key below.
    uint32_t& w0 = rKey.m_auiWords[0];
    uint32_t& w5 = rKey.m_auiWords[5];
    uint32_t& w6 = rKey.m_auiWords[6];
    const uint32_t lw = inputs.m_uiLightWord;
    const uint32_t uiQuality = OvGetShaderCacheQualityLevel();
    const uint32_t uiParticleType = m.m_uiParticleWord & 0xFu;
    const OvSgEntityNode* n = entry.m_pInstance;
    const uint32_t uiDefFlags = DefinitionBaseFlags(n);

    SetBit(w0, 10, entry.m_Streams.m_uiColourStreams > 1);
    SetBit(w0, 24, !(WindowFlags() & OV_WINDOW_NO_SPECULAR));
    // A draw counts as self-lit when its state word is prelit, or when its instance's definition
    // has bit 25 clear or bit 26 set. Without an instance only the prelit bit decides.
    const bool bSelfLit = (uiA & OV_MS_PRELIT) || (n && (!(uiDefFlags & (1u << 25)) || (uiDefFlags & (1u << 26))));
    SetBit(w0, 26, bSelfLit);
    // Four 4-bit fields of the light word, at bits 0, 5, 10 and 15, go to word 5 at bits 0, 4, 12
    // and 8; note that the last two cross over. A light word of 0x8C22 holds 2, 1, 3 and 1 and
    // gives 0x3112 in the low half of word 5. Self-lit draws get zeros, so they share a key
    // whatever their lights.
    SetField(w5, 0, 4, bSelfLit ? 0 : lw & 0xFu);
    SetField(w5, 4, 4, bSelfLit ? 0 : (lw >> 5) & 0xFu);
    SetField(w5, 12, 4, bSelfLit ? 0 : (lw >> 10) & 0xFu);
    SetField(w5, 8, 4, bSelfLit ? 0 : (lw >> 15) & 0xFu);
    // Receivers sample the maps only in views that drew them, never while drawing one.
    SetBit(w5, 18, uiParticleType == 0 && !(DrawingWindowFlags() & OV_WINDOW_SHADOW_MAP) &&
                       OvGetShadowMapState().m_bActive && (lw & (1u << 27)));
    SetField(w5, 19, 2, 2);
    // Only the override's bind decides this bit; the material's own Bind leaves it as the key
    // holds it. The threshold is the float epsilon, so values next to zero count as zero, while
    // negative ones beyond it still set the bit.
    if (inputs.m_bOverrideBind)
        SetBit(w5, 21, std::fabs(m.m_ConstantBlock.m_PsEffectAttribute[1]) > 1.1920929e-7f);
    SetBit(w5, 16, !bSelfLit && (lw & (1u << 28)));
    // Placed after the light fields so that it sees their final values. The fields written below
    // are set after it and so have the last word over it.
    ApplyShaderKeyQuality(rKey, uiQuality);
    SetBit(w0, 11, lw & (1u << 25));
    SetBit(w0, 12, lw & (1u << 26));
    SetField(w0, 13, 4, uiParticleType);
    // Bits 25 to 28 and 30 to 31 of the composed state word become part of the key, so two draws
    // that differ only there use different shaders.
    SetField(w6, 16, 4, (uiA >> 25) & 0xFu);
    SetField(w6, 20, 2, (uiA >> 30) & 0x3u);
    SetField(w0, 17, 3, inputs.m_bSkinned ? 4 : 0);
    // A key that names no definition falls back to index 1. In the material's Bind this stays in
    // the material's key, so a later Apply no longer sees index 0.
    if (rKey.GetDefinitionIndex() == 0)
        SetField(w0, OV_KEY_INDEX_SHIFT, 6, 1);
    // Drops bit 0 and keeps the next four: modifiers of 0x0B store 5.
    SetField(w0, 20, 4, (m.m_uiKeyModifiers >> 1) & 0xFu);
    // Comes last, so the stages are added to a key whose draw bits are complete.
    BuildShaderKeyFromStages(rKey, entry.m_Streams, m.m_Stages);
}

bool RefusedAtLowQuality(const OvDefMaterialNodeBase& m)
{
    // Levels 0 and 1 are the low ones; above them no stage is looked at. One matching stage is
    // enough to refuse the whole draw.
    if (OvGetShaderCacheQualityLevel() > 1)
        return false;
    for (uint32_t i = 0; i < m.GetStageCount(); ++i)
        if (((m.m_Stages[i].m_uiFlags >> 8) & 0xFu) == OV_UV_KIND_LOW_QUALITY_REFUSED)
            return true;
    return false;
}

void AddRange(OvMaterialConstantRanges& rList, uint32_t uiIndex)
{
    // Extends the last range when the index follows directly on it, otherwise opens a new one.
    // Only the last range is examined, so indices must arrive in ascending order to merge. The
    // capacity is not tested here; the row table in OvRebuildConstantLists limits the count to two
    // vertex and four fragment ranges.
    if (rList.m_uiCount > 0)
    {
        OvMaterialConstantRanges::Range& rLast = rList.m_aRanges[rList.m_uiCount - 1];
        if (rLast.m_uiFirst + rLast.m_uiCount == uiIndex)
        {
            ++rLast.m_uiCount;
            return;
        }
    }
    rList.m_aRanges[rList.m_uiCount++] = {uiIndex, 1};
}

void StageColours(const OvfRGBA& mul, const OvfRGBA& add)
{
    // Takes the multiplier first and the addend second, the reverse of the add and mul order in
    // the binds. Both have the same type, so the compiler will not notice a swap.
    const float afMul[4] = {mul.r, mul.g, mul.b, mul.a};
    const float afAdd[4] = {add.r, add.g, add.b, add.a};
    StageFragmentProgramParameters(OV_FRAGMENT_COLOUR_MUL_REGISTER, 1, afMul);
    StageFragmentProgramParameters(OV_FRAGMENT_COLOUR_ADD_REGISTER, 1, afAdd);
}

void StageUserConstants(const OvDefMaterialNodeBase& m)
{
    for (const OvMaterialUserData& rData : m.m_VertexUserData)
    {
        // A register outside the program's range marks an entry that is passed over; the rest are
        // still staged.
        if (rData.m_uiRegister >= OV_VERTEX_PROGRAM_REGISTERS)
            continue;
        const OvVector4& v = rData.GetRenderValue();
        const float af[4] = {v.x, v.y, v.z, v.w};
        StageVertexProgramParameters(rData.m_uiRegister, 1, af);
    }
    for (const OvMaterialUserData& rData : m.m_FragmentUserData)
    {
        if (rData.m_uiRegister >= OV_FRAGMENT_PROGRAM_REGISTERS)
            continue;
        const OvVector4& v = rData.GetRenderValue();
        const float af[4] = {v.x, v.y, v.z, v.w};
        StageFragmentProgramParameters(rData.m_uiRegister, 1, af);
    }
}

void ReportNoShader(OvDefMaterialNode& m, const OvShaderKey& key)
{
    // The flag sits on the material, so its own binds and those of an override share one message,
    // even if a later failure concerns another key. This keeps a draw that fails each frame from
    // flooding stderr.
    if (m.m_bReportedNoShader)
        return;
    m.m_bReportedNoShader = true;
    std::fprintf(stderr, "Bind: no shader for definition index %u, draw skipped (%s)\n", key.GetDefinitionIndex(),
                 m.GetName());
}
}  // namespace

// Rebuilds the material's two constant lists from the shader's constant-usage mask.
void OvRebuildConstantLists(OvDefMaterialNodeBase& m, uint32_t uiMask)
{
    // Both counts restart at zero, so the lists describe only the shader just chosen. A mask of
    // 0x6118 gives vertex ranges {0, 1} and {2, 2} and the fragment range {2, 2}, each as first
    // index and count.
    OvMaterialConstantRanges& rVertex = m.m_ConstantBlock.m_VertexRanges;
    OvMaterialConstantRanges& rFragment = m.m_ConstantBlock.m_FragmentRanges;
    rVertex.m_uiCount = 0;
    rFragment.m_uiCount = 0;
    // Row order matters because AddRange merges only with the last range: bit 14 stands before bit
    // 13 so that vertex indices 2 and 3 can join.
    const struct
    {
        uint32_t m_uiBit;
        bool m_bVertex;
        uint32_t m_uiIndex;
    } aRows[] = {{8, true, 0}, {14, true, 2}, {13, true, 3}, {4, false, 2}, {5, false, 4}, {1, false, 1}, {3, false, 3}};
    for (const auto& row : aRows)
        if (uiMask & (1u << row.m_uiBit))
            AddRange(row.m_bVertex ? rVertex : rFragment, row.m_uiIndex);
}

int OvDefMaterialNode::Bind(void* pRenderEntry)
{
    // Without an entry there is nothing to compose or draw; only the base preparation runs, and
    // its result is returned.
    if (!pRenderEntry)
        return OvDefMaterialNodeBase::PrepareForRender(pRenderEntry);
    const DrawView entry = ViewOf(*static_cast<const OvDisplayListEntry*>(pRenderEntry));
    OvDefMaterialNodeBase::PrepareForRender(pRenderEntry);
    OvfRGBA add = Add(ColourAdd, entry.m_ColourAdd);
    OvfRGBA mul = Mul(ColourMul, entry.m_ColourMul);
    // The pass bits are the drawing window's: the current window is gone by the
    // time the lists are drawn.
    if (DrawingWindowFlags() & OV_WINDOW_GLOW_PASS)
    {
        // The glow pair replaces the material's ordinary colours, not the entry's, which are still
        // combined in.
        add = Add(GlowColourAdd, entry.m_ColourAdd);
        mul = Mul(GlowColourMul, entry.m_ColourMul);
    }
    // The test is on the exact sum, so a multiplier of 0.5 with an addend of -0.5 is skipped too.
    // Leaving here avoids the key and shader work.
    if (mul.a + add.a == 0.0f)
        return 0;
    const OvEntityConstantSet* pCurrent = OvGetCurrentInstanceRecord();
    uint32_t uiA = ApplyOverrideMask(m_BasicState_m_uiState, pCurrent ? pCurrent->m_uiRenderFlags : 0);
    const uint32_t uiB = m_BasicState_m_uiState1;
    // Mirroring reverses the winding of triangles, so modes 1 and 2 trade places; the other values
    // are left alone. This must follow the override mask, which can change the mode.
    if ((entry.m_uiFlags & OV_ENTRY_MIRRORED) && ((uiA & OV_MS_CULL_MASK) == 1 || (uiA & OV_MS_CULL_MASK) == 2))
        uiA ^= OV_MS_CULL_MASK;
    // One of the four conditions suffices: a multiplier alpha of 0.5 makes an otherwise opaque
    // material translucent.
    const bool bTranslucent = mul.a != 1.0f || add.a != 0.0f || (uiA & OV_MS_ALPHA_BLEND) ||
                              (entry.m_uiSectionFlags & OV_SECTION_TRANSLUCENT);
    // Blend and alpha test are switched together, so a material word with only the test bit set
    // loses it on an opaque draw.
    uiA = bTranslucent ? (uiA | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST) : (uiA & ~(OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST));

    DrawInputs inputs;
    inputs.m_uiLightWord = pCurrent ? pCurrent->m_uiFlags : 0;
    // Weight streams alone are not enough; the animator is searched for only when they exist.
    inputs.m_bSkinned = entry.m_Streams.m_uiSkinWeightStreams != 0 && HasAnimator(entry.m_pInstance);
    // Writes into the material's own key, which therefore carries the bits of its latest draw.
    CompleteKey(m_Key, *this, uiA, entry, inputs);
    if (RefusedAtLowQuality(*this))
        return 0;
    // The cached shader serves as long as the key is unchanged. Draws of one material that
    // alternate between keys go back to the manager each time.
    if (!m_pCachedShader || m_pCachedShader->m_Key != m_Key)
        m_pCachedShader = OvGetShaderManager().FindOrCreateShader(pRenderEntry, m_Key, this);
    if (!m_pCachedShader)
    {
        ReportNoShader(*this, m_Key);
        return 0;
    }
    // Needs the shader's mask, and so has to wait until the shader is known.
    OvRebuildConstantLists(*this, m_pCachedShader->m_uiConstantMask);

    OvMaterialManager* pManager = OvMaterialManager::Get();
    const uint32_t auiWords[2] = {uiA, uiB};
    ApplyMaterialStateWords(pManager, this, m_pCachedShader, auiWords);
    // Constants are only staged here; the flushes at the end send the dirty ranges, so anything
    // staged after them would miss this draw.
    StageUserConstants(*this);
    StageColours(mul, add);
    const int iResult = BindMaterialTextures(pManager, this);
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);
    return iResult;
}

int OvMaterialOverride::Bind(void* pRenderEntry)
{
    OvDefMaterialNode* m = m_pMaterial;
    if (!m || !pRenderEntry)
        return 0;
    const DrawView entry = ViewOf(*static_cast<const OvDisplayListEntry*>(pRenderEntry));
    // Marks the override as changed. The flags are cleared only once a shader has been found, so a
    // draw that returns early keeps the mark for the next bind.
    if ((m->m_uiExtFlags & OV_MATERIAL_PARAMETERS_CHANGED) || !m_pShader)
        m_uiFlags |= OV_OVERRIDE_CHANGED;
    // The qualified name calls the base version directly, bypassing virtual dispatch.
    m->OvDefMaterialNodeBase::PrepareForRender(pRenderEntry);
    const OvEntityConstantSet* r = entry.m_pRecord;
    OvfRGBA add = Add(m->ColourAdd, entry.m_ColourAdd);
    OvfRGBA mul = Mul(m->ColourMul, entry.m_ColourMul);
    const uint32_t uiWindow = DrawingWindowFlags();
    // An entry without an instance passes neutral colours.
    const OvRenderColours neutral;
    const OvRenderColours& pass = entry.m_pInstance ? entry.m_pInstance->m_State.m_Colours : neutral;
    // The three pass tests are independent, and each replaces the colours outright: with several
    // bits set, accumulate wins over bloom and bloom over glow. Unlike the material's Bind, they
    // combine with the instance's pass colours instead of the entry's colours.
    if (uiWindow & OV_WINDOW_GLOW_PASS)
    {
        add = Add(m->GlowColourAdd, ToColour(pass.GlowColourAdd));
        mul = Mul(m->GlowColourMul, ToColour(pass.GlowColourMul));
    }
    if (uiWindow & OV_WINDOW_BLOOM_PASS)
    {
        add = Add(m->BloomColourAdd, ToColour(pass.BloomColourAdd));
        mul = Mul(m->BloomColourMul, ToColour(pass.BloomColourMul));
    }
    if (uiWindow & OV_WINDOW_ACCUMULATE_PASS)
    {
        add = Add(m->AccumulateColourAdd, ToColour(pass.AccumulateColourAdd));
        mul = Mul(m->AccumulateColourMul, ToColour(pass.AccumulateColourMul));
    }
    // Stored before the visibility test, so they are up to date even for a draw that is skipped.
    m_ColourAdd = add;
    m_ColourMul = mul;
    if (mul.a + add.a == 0.0f)
        return 0;
    uint32_t uiA = ApplyOverrideMask(m->m_BasicState_m_uiState, r ? r->m_uiRenderFlags : 0);
    const uint32_t uiB = m->m_BasicState_m_uiState1;
    if ((entry.m_uiFlags & OV_ENTRY_MIRRORED) && ((uiA & OV_MS_CULL_MASK) == 1 || (uiA & OV_MS_CULL_MASK) == 2))
        uiA ^= OV_MS_CULL_MASK;
    const bool bTranslucent = mul.a != 1.0f || add.a != 0.0f || (uiA & OV_MS_ALPHA_BLEND) ||
                              (entry.m_uiSectionFlags & OV_SECTION_TRANSLUCENT);
    uiA = bTranslucent ? (uiA | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST) : (uiA & ~(OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST));
    m_uiStateA = uiA;
    m_uiStateB = uiB;

    // Works on a copy, so the bits of this draw do not leak into the material's key.
    m_Key = m->m_Key;
    DrawInputs inputs;
    inputs.m_uiLightWord = r ? r->m_uiFlags : 0;
    inputs.m_bSkinned = entry.m_Streams.m_uiSkinWeightStreams != 0 && entry.m_uiPaletteLength != 0;
    inputs.m_bOverrideBind = true;
    CompleteKey(m_Key, *m, uiA, entry, inputs);
    if (RefusedAtLowQuality(*m))
        return 0;
    if (!m_pShader || m_pShader->m_Key != m_Key)
        m_pShader = OvGetShaderManager().FindOrCreateShader(pRenderEntry, m_Key, m);
    if (!m_pShader)
    {
        ReportNoShader(*m, m_Key);
        return 0;
    }
    OvRebuildConstantLists(*m, m_pShader->m_uiConstantMask);

    m_uiFlags = 0;
    // Holds the material through the state and texture calls. The matching Release is at the end,
    // so a return added in between would leak a reference.
    m->AddRef();
    OvMaterialManager* pManager = OvMaterialManager::Get();
    const uint32_t auiWords[2] = {m_uiStateA, m_uiStateB};
    ApplyMaterialStateWords(pManager, m, m_pShader, auiWords);
    StageColours(mul, add);
    const int iResult = BindMaterialTextures(pManager, m);
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);
    OvNodeBase::Release(m);
    return iResult;
}

void OvDefMaterialNode::Apply()
{
    // There is no render entry here: the key is used as it stands, without CompleteKey, and the
    // state word gets neither the cull swap nor the translucency bits.
    uint32_t uiA = m_BasicState_m_uiState;
    const OvEntityConstantSet* pCurrent = OvGetCurrentInstanceRecord();
    if (CurrentWindow() && pCurrent)
        uiA = ApplyOverrideMask(uiA, pCurrent->m_uiRenderFlags);
    ApplyStateWordChanges(uiA, m_BasicState_m_uiState1, false);
    // Index 0 names no definition, so no lookup is made for it; a shader cached earlier is still
    // used.
    if (m_Key.GetDefinitionIndex() != 0 && (!m_pCachedShader || m_pCachedShader->m_Key != m_Key))
        m_pCachedShader = OvGetShaderManager().FindOrCreateShader(nullptr, m_Key, this);
    if (!m_pCachedShader)
    {
        ReportNoShader(*this, m_Key);
        return;
    }
    BindShaderPair(m_pCachedShader);
    // State words and shader are already bound at this point; only the constants and textures are
    // left out for an invisible material.
    if (ColourMul.a + ColourAdd.a == 0.0f)
        return;
    StageColours(ColourMul, ColourAdd);
    StageUserConstants(*this);
    BindMaterialTextures(OvMaterialManager::Get(), this);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);
}
