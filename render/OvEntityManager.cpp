/*
 * Runs the entity manager's life cycle, its debug view and its factories. Open builds the global
 * default render state and Close frees it, so a pointer fetched through the getter is valid only
 * between the two. The debug view walks the manager's instance list and filters it by the flag
 * word. The definition factories take a reference, create runtime data, optionally attach a
 * resource, and register last, so a listed definition is already complete.
 */
#include "render/OvEntityManager.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvBoundingBox.h"
#include "core/OvVector3.h"
#include "render/OvDefEntityNode.h"
#include "render/OvRenderState.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvEntityStandIns.h"
#include "render/OvSgEntityNode.h"
#include "render/OvRenderStream.h"
#include "render/OvResEntity.h"

OvNodeBase* OvEntityManager::s_pInstance = nullptr;
OV_RTTI OvEntityManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvEntityManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OETM"), 0, 192, &OvEntityManager::s_pInstance,
                                &OvNewObject<OvEntityManager>);

namespace
{
OvRenderStateBlock* g_pDefaultRenderState = nullptr;

void FreeDefaultRenderState()
{
    // Deleting null does nothing, and clearing the pointer lets Close and then the destructor both
    // call this without a double delete.
    delete g_pDefaultRenderState;
    g_pDefaultRenderState = nullptr;
}
}  // namespace

OvRenderStateBlock* OvGetDefaultRenderState()
{
    return g_pDefaultRenderState;
}

OvVector3& OvGetShaderConstantVector()
{
    // Built on the first call, so use from other static initialisers doesn't depend on
    // initialisation order.
    static OvVector3 s_Vector;
    return s_Vector;
}

OvEntityManager* OvEntityManager::Get()
{
    // The cast gives null while no singleton exists or when the instance is of another type.
    return dynamic_cast<OvEntityManager*>(s_pInstance);
}

OvEntityManager::OvEntityManager()
{
    SetName("OvEntityManager");
    m_iPriority = -930;
}

OvEntityManager::~OvEntityManager()
{
    // Only the engine's singleton owns the global state.
    if (s_pInstance == this)
        FreeDefaultRenderState();
}

void OvEntityManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // An exact class match is required: a derived class that returns its own RTTI declares nothing
    // here and leaves this record's icons and category untouched.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvEntityNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvEntityNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
    auto declare = [pRoot](const char* pcName, void* pField) {
        OvAttributeType type;
        InitAttributeType(type, 0x10005u, 0, 0x7FFFFFFFu);
        pRoot->AddAttribute(pcName, type, pField, 1, -1, 0xFFFFFFFFu, nullptr);
    };
    declare("m_uiEnableProjector", &m_uiEnableProjector);
    declare("m_uiEnableReflectors", &m_uiEnableReflectors);
    declare("m_uiReflectorUpdateFreq", &m_uiReflectorUpdateFreq);
}

int OvEntityManager::Open()
{
    // A second Open without a Close would otherwise leak the earlier block; pointers to that block
    // dangle from here on.
    FreeDefaultRenderState();
    g_pDefaultRenderState = new OvRenderStateBlock;
    OvGetShaderConstantVector() = OvVector3(2.0f, 2.0f, 2.0f);
    m_uiEnableProjector = 1;
    m_uiReflectorUpdateFreq = 1;
    return 1;
}

void OvEntityManager::Close()
{
    // The base close runs while the default render state still exists.
    OvManagerBase::Close();
    FreeDefaultRenderState();
}

void OvEntityManager::DebugRender()
{
    const bool bBoxes = (m_uiManagerFlags & 0x10u) != 0;
    const bool bNames = (m_uiManagerFlags & 0x20u) != 0;
    if (!bBoxes && !bNames)
        return;
    // Both bits must be set, hence the comparison with the whole mask below.
    constexpr uint32_t kShown = Bnf_Enabled | Bnf_ActiveRender;
    for (OvSgNode* pNode = GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pEntity = dynamic_cast<OvSgEntityNode*>(pNode);
        // Culled away (frustum result 0) or never drawn: not in sight.
        if (!pEntity || (pEntity->m_uiBaseFlags & kShown) != kShown || pEntity->GetFrustumResult() == 0)
            continue;
        const OvBoundingBox box = pEntity->GetBox();
        // An inverted box counts as empty; only x is tested.
        if (box.vMin2.x > box.vMax2.x)
            continue;
        if (bBoxes)
            DrawDebugBox(box, OV_ENTITY_DEBUG_BOX_COLOUR, 1.0f);
        if (bNames)
        {
            // Centre of the box's top face: min (0, 0, 0) and max (4, 3, 2) give (2, 3, 1).
            const OvVector3 top((box.vMin2.x + box.vMax2.x) * 0.5f, box.vMax2.y, (box.vMin2.z + box.vMax2.z) * 0.5f);
            OvDrawDebugWorldText(OV_ENTITY_DEBUG_NAME_COLOUR, top, 3, pEntity->GetNameOrDefault(), 1.0f);
        }
    }
}

OvDefEntityNode* OvEntityManager::CreateEntityDefinition(int bRegister, int bWithResource)
{
    OvDefEntityNode* pDef = new OvDefEntityNode;
    pDef->AddRef();
    pDef->CreateRuntimeData();
    if (bWithResource)
        pDef->SetAssociatedNode(new OvResEntity);
    if (bRegister)
        AppendDefNode(pDef);
    return pDef;
}

OvDefEntityNode* OvEntityManager::CreateRuntimeEntity(int bRegister, int bWithResource)
{
    OvDefEntityNode* pDef = new OvDefRuntimeEntityNode;
    pDef->AddRef();
    pDef->CreateRuntimeData();
    pDef->SetName("Fountain");
    if (bWithResource)
    {
        OvResEntity* pResource = new OvResEntity;
        // Marked before it is attached, so the definition receives a resource that already carries
        // the flag.
        pResource->m_uiResourceFlags |= OV_RES_ENTITY_RUNTIME;
        pDef->SetAssociatedNode(pResource);
    }
    if (bRegister)
        AppendDefNode(pDef);
    return pDef;
}

OvRenderStreamOverride* OvEntityManager::CreateRenderStreamOverride()
{
    OvRenderStreamOverride* pOverride = new OvRenderStreamOverride;
    pOverride->AddRef();
    return pOverride;
}

OvRenderStreamBase* OvEntityManager::CreateRenderStream(uint32_t uiKind, OvResEntityBase* pResource, uint32_t uiMode)
{
    // No reference is added here, unlike in the other factories.
    return new OvRenderStream(uiKind, pResource, uiMode);
}
