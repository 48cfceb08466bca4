/*
 * Holds the two blit materials for the manager's run-time life and runs the repeated two-way blit,
 * leaving drawing and material handling to virtual hooks of the derived class. CreateRuntimeData
 * fills both slots, DeleteRuntimeData empties their stages and drops them, and the destructor
 * drops what is still held. Apart from that, one process-wide pointer holds the installed stage
 * access.
 */
#include "render/OvBlitManager.h"

#include "core/OV_RTTI.h"
#include "runtime/OvTextureCreateInterface.h"

OV_RTTI OvBlitManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvBlitManagerBase", &OvManagerBase::s_Rtti,
                                  OvMakeClassId("OBMB"), 0, 208, nullptr, nullptr);

namespace
{
// Blend function 1, "Over NoAlpha (Src)": the source replaces the destination.
constexpr uint32_t kBlendReplace = 1;
constexpr OvRGBA kOpaqueWhite(255, 255, 255, 255);

class NoMaterialStages final : public OvMaterialStageAccess
{
public:
    OvNodeBase* GetStageTexture(OvNodeBase*, uint32_t) const override { return nullptr; }
};
const NoMaterialStages s_NoMaterialStages;
const OvMaterialStageAccess* g_pMaterialStageAccess = nullptr;
}  // namespace

void OvSetMaterialStageAccess(const OvMaterialStageAccess* pAccess)
{
    g_pMaterialStageAccess = pAccess;
}

// Falls back to an object that answers null for each stage, so callers can use the result without
// a check.
const OvMaterialStageAccess& OvGetMaterialStageAccess()
{
    return g_pMaterialStageAccess ? *g_pMaterialStageAccess : s_NoMaterialStages;
}

OvBlitManagerBase::OvBlitManagerBase()
{
    SetName("OvBlitManager");
}

OvBlitManagerBase::~OvBlitManagerBase()
{
    // Stages are not emptied here: a virtual call from this destructor would reach only the base's
    // empty ReleaseMaterialStages.
    for (OvNodeBase*& rpMaterial : m_apMaterials)
    {
        OvNodeBase* pOld = rpMaterial;
        rpMaterial = nullptr;
        OvNodeBase::Release(pOld);
    }
}

int OvBlitManagerBase::CreateRuntimeData()
{
    for (OvNodeBase*& rpMaterial : m_apMaterials)
    {
        // The old material is released after its slot is refilled, so a second call replaces both
        // without leaking.
        OvNodeBase* pOld = rpMaterial;
        rpMaterial = CreateBlitMaterial();
        OvNodeBase::Release(pOld);
    }
    return 1;
}

void OvBlitManagerBase::DeleteRuntimeData()
{
    for (OvNodeBase* pMaterial : m_apMaterials)
    {
        if (pMaterial)
            ReleaseMaterialStages(pMaterial);
    }
    for (int i = 1; i >= 0; --i)
    {
        OvNodeBase* pOld = m_apMaterials[i];
        m_apMaterials[i] = nullptr;
        OvNodeBase::Release(pOld);
    }
    OvManagerBase::DeleteRuntimeData();
}

void OvBlitManagerBase::PingPongBlit(OvNodeBase* pA, OvNodeBase* pB, int32_t iPasses)
{
    if (!pA || !pB || iPasses <= 0)
        return;
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    Get2DExtent(fWidth, fHeight);
    OvTextureCreateInterface* pTextures = OvGetTextureCreateInterface();
    auto texelOffset = [pTextures](OvNodeBase* pTexture) {
        const OvVector4 offset = pTextures ? pTextures->GetTexelOffset(pTexture) : OvVector4();
        return OvVector3(offset.x, offset.y, offset.z);
    };
    for (int32_t i = 0; i < iPasses; ++i)
    {
        // One pass is two blits: 3 passes draw 6 times and leave the final image in pA.
        BlitTexture(pA, pB, kBlendReplace, kOpaqueWhite, texelOffset(pB), fWidth, fHeight, 0);
        BlitTexture(pB, pA, kBlendReplace, kOpaqueWhite, texelOffset(pA), fWidth, fHeight, 0);
    }
}
