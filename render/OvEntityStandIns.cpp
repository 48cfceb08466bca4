/*
 * Holds the process-wide slots through which render/ calls subsystems above it, and the plain
 * records both sides share. A subsystem installs a function, an object or a set of pointers, and
 * the calls here go through that slot; an empty slot leads to a default, a fallback or nothing, so
 * render/ also runs alone. The std::function hooks and the shared records live in function-local
 * statics, built at first use, so an installation made while another library starts up lands in a
 * finished object. Nothing here takes a lock.
 */
#include "render/OvEntityStandIns.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "render/OvEntityShadowServices.h"
#include "render/OvRenderState.h"
#include "render/OvSgEntityNode.h"

namespace
{
class OvDefaultMaterialAccess : public OvEntityMaterialAccess
{
public:
    // The material classes are known here by their class record's name only.
    bool IsMaterial(const OvNodeBase* pNode) const override
    {
        // A node recognised only by its class name passes here yet has no OvEntityMaterial part,
        // so GetKeyModifierWord still answers null for it. Callers must test the word even after
        // IsMaterial said yes.
        return pNode && (dynamic_cast<const OvEntityMaterial*>(pNode) ||
                         OV_RTTI::IsKindOfByName(pNode->GetRtti(), "OvDefMaterialNodeBase") ||
                         OV_RTTI::IsKindOfByName(pNode->GetRtti(), "OvDefMaterialNode"));
    }
    uint32_t* GetKeyModifierWord(OvNodeBase* pMaterial) const override
    {
        auto* p = dynamic_cast<OvEntityMaterial*>(pMaterial);
        return p ? &p->GetRuntimeFlagsWord() : nullptr;
    }
    uint32_t GetSortBits(const OvNodeBase* pMaterial) const override
    {
        const auto* p = dynamic_cast<const OvEntityMaterial*>(pMaterial);
        return p ? p->GetSortBits() : 0u;
    }
};
const OvDefaultMaterialAccess g_DefaultMaterialAccess;
const OvEntityMaterialAccess* g_pMaterialAccess = &g_DefaultMaterialAccess;
}  // namespace

void OvSetEntityMaterialAccess(const OvEntityMaterialAccess* pAccess)
{
    // The slot is never null, which is why the functions below dereference it without a test.
    g_pMaterialAccess = pAccess ? pAccess : &g_DefaultMaterialAccess;
}

const OvEntityMaterialAccess& OvGetEntityMaterialAccess()
{
    return *g_pMaterialAccess;
}

void OvMarkMaterialFeatureBits(OvNodeBase* pMaterial)
{
    if (!pMaterial)
        return;
    // The bits are ORed in, so a word of 0x01 becomes 0x61 and no other bit is lost. A material
    // without a word still gets its ext flag below.
    if (uint32_t* puiWord = g_pMaterialAccess->GetKeyModifierWord(pMaterial))
        *puiWord |= OV_MATERIAL_RUNTIME_OVERRIDE_BITS;
    pMaterial->m_uiExtFlags |= OV_MATERIAL_EXT_PARAMETERS_CHANGED;
}

OvLightListBases& OvGetLightListBases()
{
    static OvLightListBases s_Bases;
    return s_Bases;
}

OvEntityLightingStandIn& OvGetEntityLightingStandIn()
{
    static OvEntityLightingStandIn s_Lighting;
    return s_Lighting;
}

// Resets the record only; an installed light selector sits in its own slot and stays.
void OvEntityLightingStandIn::Reset()
{
    m_pScatteringLight = nullptr;
    m_uiLightsToChoose = 0;
    m_iSelectCalls = 0;
}

namespace
{
OvEntityLightSelector g_pfnLightSelector = nullptr;

// Built on the first call: a namespace-scope std::function could be constructed after another file
// had already installed its sampler, and would wipe it.
OvLightSampleVolumeSampler& Sampler()
{
    static OvLightSampleVolumeSampler s_Sampler;
    return s_Sampler;
}
}  // namespace

void OvSetLightSampleVolumeSampler(OvLightSampleVolumeSampler sampler)
{
    Sampler() = std::move(sampler);
}

// The function may be empty, and calling an empty std::function throws, so callers test it first.
const OvLightSampleVolumeSampler& OvGetLightSampleVolumeSampler()
{
    return Sampler();
}

void OvSetEntityLightSelector(OvEntityLightSelector pfnSelect)
{
    g_pfnLightSelector = pfnSelect;
}

void SelectEntityLights(OvSgEntityNode* pEntity, uint32_t uiBank)
{
    if (g_pfnLightSelector)
        g_pfnLightSelector(pEntity, uiBank);
    else
        SelectEntityLightsFallback(pEntity, uiBank);
}

void SelectEntityLightsFallback(OvSgEntityNode* pEntity, uint32_t uiBank)
{
    OvEntityLightingStandIn& lighting = OvGetEntityLightingStandIn();
    // Counted before the null test, so a call without an entity counts too; calls that go to an
    // installed selector do not.
    ++lighting.m_iSelectCalls;
    if (!pEntity)
        return;
    uint32_t& rLighting = pEntity->m_State.m_uiLighting;
    // Only the count field changes. The mask cuts a count that is too large: with the five bits 20
    // to 24, 33 lights would be stored as 1.
    rLighting = (rLighting & ~OV_LIGHTING_COUNT_MASK) |
                ((lighting.m_uiLightsToChoose << OV_LIGHTING_COUNT_SHIFT) & OV_LIGHTING_COUNT_MASK);
}

OvEntityOverlayStandIn& OvGetEntityOverlayStandIn()
{
    static OvEntityOverlayStandIn s_Overlay;
    return s_Overlay;
}

namespace
{
int32_t g_iOwnDebugFilter = -1;
int32_t g_iOwnFrameDebugRequest = 0;
OvEntityOverlaySelections g_Selections;
}  // namespace

void OvSetEntityOverlaySelections(const OvEntityOverlaySelections* pSelections)
{
    // The struct is copied, so the argument may be a temporary, but the integers it points at must
    // live until the selections are replaced: the getters below read through the pointers on each
    // call.
    g_Selections = pSelections ? *pSelections : OvEntityOverlaySelections{};
}

// Each selection falls back by itself, so an overlay may supply the view and leave the filter to
// the value kept here.
int32_t OvGetEntityDebugView()
{
    return g_Selections.m_piEntityDebugView ? *g_Selections.m_piEntityDebugView
                                            : OvGetEntityOverlayStandIn().m_iEntityBoxMode;
}

int32_t OvGetEntityDebugFilter()
{
    return g_Selections.m_piDebugFilter ? *g_Selections.m_piDebugFilter : g_iOwnDebugFilter;
}

int32_t OvGetFrameDebugRequest()
{
    return g_Selections.m_piFrameDebugRequest ? *g_Selections.m_piFrameDebugRequest : g_iOwnFrameDebugRequest;
}

namespace
{
OvPvsGatherer& Gatherer()
{
    static OvPvsGatherer s_Gatherer;
    return s_Gatherer;
}
}  // namespace

void OvSetPvsGatherer(OvPvsGatherer gatherer)
{
    Gatherer() = std::move(gatherer);
}

const OvPvsGatherer& OvGetPvsGatherer()
{
    return Gatherer();
}

OvDebugTextStandIn& OvGetDebugTextStandIn()
{
    static OvDebugTextStandIn s_Text;
    return s_Text;
}

namespace
{
OvDebugTextDrawer* g_pDebugTextDrawer = nullptr;
}  // namespace

void OvSetDebugTextDrawer(OvDebugTextDrawer* pDrawer)
{
    g_pDebugTextDrawer = pDrawer;
}

OvDebugTextDrawer* OvGetDebugTextDrawer()
{
    return g_pDebugTextDrawer;
}

// Drawing and recording are independent: an installed drawer gets the text whether or not a test
// records it. Null text is not drawn but is recorded as an empty string, so the entry count still
// matches the calls.
void OvDrawDebugScreenText(uint32_t uiColour, float fX, float fY, const char* pcText)
{
    if (g_pDebugTextDrawer && pcText)
        g_pDebugTextDrawer->DrawScreenText(uiColour, fX, fY, pcText);
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    if (!rText.m_bRecording)
        return;
    OvDebugTextEntry entry;
    entry.m_uiColour = uiColour;
    entry.m_fX = fX;
    entry.m_fY = fY;
    entry.m_Text = pcText ? pcText : "";
    rText.m_Entries.push_back(std::move(entry));
}

void OvDrawDebugWorldText(uint32_t uiColour, const OvVector3& point, int32_t iMode, const char* pcText, float fScale)
{
    if (g_pDebugTextDrawer && pcText)
        g_pDebugTextDrawer->DrawWorldText(uiColour, point, iMode, pcText, fScale);
    OvDebugTextStandIn& rText = OvGetDebugTextStandIn();
    if (!rText.m_bRecording)
        return;
    OvDebugTextEntry entry;
    entry.m_uiColour = uiColour;
    // Tells a reader which fields count: a world entry leaves m_fX and m_fY at 0, a screen entry
    // leaves the point, mode and scale at their defaults.
    entry.m_bWorld = true;
    entry.m_Point = point;
    entry.m_iMode = iMode;
    entry.m_fScale = fScale;
    entry.m_Text = pcText ? pcText : "";
    rText.m_Entries.push_back(std::move(entry));
}

namespace
{
OvProjectorPassBuilder g_pfnProjectorPasses = nullptr;
}  // namespace

void OvSetProjectorPassBuilder(OvProjectorPassBuilder pfnBuild)
{
    g_pfnProjectorPasses = pfnBuild;
}

// The null test is made here, so a builder never receives a null entry.
void AddProjectorPasses(OvDisplayListEntry* pEntry)
{
    if (g_pfnProjectorPasses && pEntry)
        g_pfnProjectorPasses(pEntry);
}

namespace
{
OvEntityShadowServices* g_pEntityShadowServices = nullptr;
}  // namespace

void OvSetEntityShadowServices(OvEntityShadowServices* pServices)
{
    g_pEntityShadowServices = pServices;
}

OvEntityShadowServices* OvGetEntityShadowServices()
{
    return g_pEntityShadowServices;
}

// True when a caster's centre lies more than the clip height above the shadow focus. With clip 10
// and focus height 2, a centre at 13 is cut (11 > 10) and one at 12 is kept. A caster below the
// focus gives a negative difference and is kept.
bool OvShadowClipCutsCaster(float fCentreHeight, uint32_t uiFrame)
{
    const OvEntityShadowServices* pShadows = g_pEntityShadowServices;
    if (!pShadows)
        return false;
    const float fClip = pShadows->GetShadowClipHeight();
    // Written as a negated comparison so that a NaN clip height also means no clipping.
    if (!(fClip > 0.0f))
        return false;
    const OvEntityShadowFocus focus = pShadows->GetShadowFocus();
    // A focus recorded in another frame is stale and cuts nothing.
    return focus.m_pNode && focus.m_uiFrame == uiFrame && fCentreHeight - focus.m_fHeight > fClip;
}
