/*
 * Keeps the slot for the installed back-end and supplies the base class's default drawing.
 * OvGetRenderBackEnd falls back to a stateless null object while the slot is empty, so callers can
 * use its result without a null test. The null object inherits DrawNode and the section methods
 * unchanged, so node Draws still run and draw counts still advance when nothing is installed.
 */
#include "render/OvRenderBackEnd.h"

#include "core/OV_RTTI.h"
#include "core/OvNodeBase.h"
#include "render/OvFrameProfile.h"
#include "render/OvResEntity.h"

namespace
{
// Draws nothing, calls the nodes' Draw, answers "none" to every query.
class OvNullRenderBackEnd final : public OvRenderBackEnd
{
public:
    void DrawPacket(OvDisplayListEntry*, OvNodeBase*) override {}
    void EnablePolygonOffsetFill(int) override {}
    void SetPolygonOffset(float, float) override {}
    void SmoothTexture(OvNodeBase*, OvNodeBase*, uint32_t) override {}
    void ResetColourMask() override {}
    void CopyScreenToTexture(OvNodeBase*) override {}
    void FillTextureChannels(OvNodeBase*, uint32_t, uint32_t) override {}
    void StartProjectedShadows(uint32_t) override {}
    void EndProjectedShadows(uint32_t) override {}
    OvNodeBase* GetShadowMap(uint32_t* puiWidth, uint32_t* puiFormat) override
    {
        // Both out-pointers are optional; a given one is zeroed so the caller does not read a
        // stale value beside the null map.
        if (puiWidth)
            *puiWidth = 0;
        if (puiFormat)
            *puiFormat = 0;
        return nullptr;
    }
    OvNodeBase* GetProjectedShadowTexture(uint32_t, uint32_t* puiWidth) override
    {
        if (puiWidth)
            *puiWidth = 0;
        return nullptr;
    }
    void BeginGlowTexture() override {}
    void EndGlowTexture() override {}
    void BeginBloomTexture() override {}
    void EndBloomTexture() override {}
    void BeginAccumulateTexture() override {}
    void EndAccumulateTexture() override {}
    void ClearAccumulateTexture() override {}
    void CompositeGlowTexture(OvNodeBase*) override {}
    OvNodeBase* GetScreenTarget(uint32_t, uint32_t, uint32_t, uint32_t) override { return nullptr; }
    int HasPooledScreenTarget(uint32_t, uint32_t) override { return 0; }
    int WasUsedRecently(OvNodeBase*) override { return 0; }
    void ResetBoundTextures() override {}
};

OvNullRenderBackEnd s_NullBackEnd;
OvRenderBackEnd* s_pBackEnd = nullptr;
}  // namespace

void OvRenderBackEnd::DrawNode(OvNodeBase* pNode, OvDisplayListEntry* pEntry)
{
    if (!pNode)
        return;
    // The class name is looked up only while profiling is on; otherwise the scope is labelled
    // "node". The scope object lives to the end of the function, so it covers Draw.
    const OV_RTTI* pRtti = OvFrameProfile::IsOn() ? pNode->GetRtti() : nullptr;
    const OvFrameProfileScope pass(pRtti ? pRtti->GetName() : "node");
    pNode->Draw(pEntry);
}

void OvRenderBackEnd::DrawEntitySection(OvResEntity* pResource, OvEntitySection* pSection, OvDisplayListEntry*)
{
    if (!pResource || !pSection)
        return;
    // The drawing modes are six; a packet of any other kind is never drawn.
    for (const OvEntityPacket* pPacket = pSection->m_pFirstPacket; pPacket; pPacket = pPacket->m_pNext)
    {
        // The count is added to, not reset here: a section with packets of kinds 0, 5 and 6 adds
        // 2.
        if (pPacket->m_uiPrimitiveKind <= 5)
            ++pResource->m_uiDrawCount;
    }
}

void OvRenderBackEnd::DrawEntitySectionWithMaterial(OvResEntity* pResource, OvEntitySection* pSection,
                                                    OvDisplayListEntry* pEntry, OvNodeBase*)
{
    // The qualified name bypasses virtual dispatch, so a derived class's own DrawEntitySection is
    // not called from here. The override material plays no part in the count.
    OvRenderBackEnd::DrawEntitySection(pResource, pSection, pEntry);
}

OvRenderBackEnd* OvGetRenderBackEnd()
{
    return s_pBackEnd ? s_pBackEnd : &s_NullBackEnd;
}

void OvSetRenderBackEnd(OvRenderBackEnd* pBackEnd)
{
    // Only the pointer is replaced; the previous object is not deleted. Passing null brings the
    // null back-end back, which an installer must do before its object dies.
    s_pBackEnd = pBackEnd;
}
