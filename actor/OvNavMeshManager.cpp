/*
 * Runs the shared state of navigation: the hole activity check each frame, the relinking of meshes
 * on reset, and the footstep sound records. Update and Reset walk the instance and definition
 * lists inherited from the base and pick out the nav-mesh classes by cast, because the lists hold
 * more than one kind. Teardown detaches holes from their meshes before the base lets go of its
 * data.
 */
#include "actor/OvNavMeshManager.h"

#include <cstring>

#include "actor/OvDefNavMeshHeader.h"
#include "actor/OvDefNavMeshHoleNode.h"
#include "actor/OvDefNavMeshNode.h"
#include "actor/OvResNavMesh.h"
#include "actor/OvSgNavMeshHoleNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "physics/OvPhysicsDebugDrawSink.h"

OvNodeBase* OvNavMeshManager::s_pInstance = nullptr;
OV_RTTI OvNavMeshManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvNavMeshManager", &OvManagerBase::s_Rtti,
                                 OvMakeClassId("ONMM"), 0, 192, &OvNavMeshManager::s_pInstance,
                                 &OvNewObject<OvNavMeshManager>);

namespace
{
// AddEnumName is given no number, so a name's position stands for its value: NONE is 0, PHYSICS 1,
// EDGES 5. Inserting a name in the middle would shift those after it.
const char* const kDebugLayerNames[] = {"NONE",  "PHYSICS", "LGC_FLOORWALLSSTAIRS", "LGC_CLIMBJUMPSTEALTH",
                                        "LGC_CAMERA", "EDGES", "PATH_FIND", "ADV_PATH_FIND", "LGC_OPAQUE"};
constexpr uint32_t kEnumU32 = (ATTR_WIDGET_ENUM << ATTR_WIDGET_SHIFT) | ATTR_TYPE_U32;
}  // namespace

OvNavMeshManager* OvNavMeshManager::Get()
{
    // Gives null while no manager exists, so callers have to check the result.
    return dynamic_cast<OvNavMeshManager*>(s_pInstance);
}

OvNavMeshManager::OvNavMeshManager() : m_MessageHandler(this)
{
    SetName("OvNavmeshManager");
    // The list receives the address of a member, so the handler lives and dies with the manager
    // and must not be deleted through the list.
    m_MessageHandlers.Append(static_cast<void*>(&m_MessageHandler));
    OvCollDebugInfo() = 0;
    // Images bind the navigation classes through the manager that lists them.
    AddClass(&OvResNavMesh::s_Rtti);
    AddClass(&OvDefNavMeshNode::s_Rtti);
    AddClass(&OvDefNavMeshHeader::s_Rtti);
    AddClass(&OvDefNavMeshHoleNode::s_Rtti);
    AddClass(&OvSgNavMeshHoleNode::s_Rtti);
}

OvNavMeshManager::~OvNavMeshManager()
{
    ReleaseSoundCaches();
}

void OvNavMeshManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvLogicNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvLogicNode.bmp";
    s_Rtti.m_pcCategory = "AI";
    // The icons and category above are set even without a root, as they belong to the class record
    // and not to the attribute tree.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("Default Handler Material", MakeAttributeType(ATTR_KIND_GROUP_HEADER | ATTR_NOT_SAVED),
                        nullptr);
    if (OvAttribute* p = pRoot->AddAttribute("CurrentTestMaterial", MakeAttributeType(kEnumU32 | ATTR_NOT_SAVED),
                                             &CurrentTestMaterial))
        for (const char* pcName : g_apcNavMaterialNames)
            p->AddEnumName(pcName);
    if (OvAttribute* p = pRoot->AddAttribute("DebugInfo", MakeAttributeType(kEnumU32 | ATTR_ABSOLUTE | ATTR_NOT_SAVED),
                                             &OvCollDebugInfo()))
        for (const char* pcName : kDebugLayerNames)
            p->AddEnumName(pcName);
    pRoot->AddAttribute("ShowPvs", MakeAttributeType(ATTR_KIND_FLAG_BIT | ATTR_ABSOLUTE | ATTR_NOT_SAVED),
                        &OvCollShowPvs(), 1, 0);
    pRoot->AddAttribute("ShowOpaque", MakeAttributeType(ATTR_KIND_FLAG_BIT | ATTR_ABSOLUTE | ATTR_NOT_SAVED),
                        &OvCollShowOpaque(), 1, 0);
}

int OvNavMeshManager::Open()
{
    // Without an application the manager joins no update list, yet still reports success.
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->JoinUpdateList(this);
    return 1;
}

void OvNavMeshManager::Update()
{
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pHole = dynamic_cast<OvSgNavMeshHoleNode*>(pNode);
        // With the counter at 7, a hole stamped 7 is set active. If its stamp is still 7 at the
        // next Update, the counter is 8 and it goes inactive. Holes without a parent are skipped
        // and keep their state.
        if (pHole && pHole->GetParent())
            pHole->SetActive(pHole->GetFrameStamp() == m_uiFrameCounter);
    }
    // Has to follow the loop; counting up first would compare every stamp with a frame that has
    // not run yet.
    ++m_uiFrameCounter;
}

int OvNavMeshManager::Reset(OvMessage* pMessage)
{
    m_uiFrameCounter = 0;
    for (OvDefNode* pDef = m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
        if (!dynamic_cast<OvDefNavMeshNode*>(pDef))
            continue;
        // A definition whose mesh is not loaded fails this cast and is passed over.
        if (auto* pMesh = dynamic_cast<OvResNavMesh*>(pDef->GetAssociatedNode()))
            pMesh->RestoreAllLinks();
    }
    // Runs after the relinking because it resets the holes, which must find their meshes as built.
    return OvManagerBase::Reset(pMessage);
}

void OvNavMeshManager::ReleaseSoundCaches()
{
    for (NavCharacterSounds* pSounds : m_SoundCaches)
        delete pSounds;
    // Emptying the list keeps the destructor from deleting the same records again after
    // DeleteRuntimeData.
    m_SoundCaches.clear();
}

void OvNavMeshManager::DeleteRuntimeData()
{
    ReleaseSoundCaches();
    // The meshes may go with the world: no hole may unblock through them later.
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
        if (auto* pHole = dynamic_cast<OvSgNavMeshHoleNode*>(pNode))
            pHole->ForgetMesh();
    // Kept last because the loop above still needs the instance list.
    OvManagerBase::DeleteRuntimeData();
}

// Keys are compared by exact, case-sensitive text in a linear search, and pcKey must not be null.
// The vector stores pointers, so a returned record stays valid while others are added, until
// ReleaseSoundCaches deletes them all.
NavCharacterSounds* OvNavMeshManager::FindOrAddSounds(const char* pcKey)
{
    for (NavCharacterSounds* pSounds : m_SoundCaches)
        if (std::strcmp(pSounds->m_Key.GetCString(), pcKey) == 0)
            return pSounds;
    auto* pSounds = new NavCharacterSounds;
    pSounds->m_Key = pcKey;
    m_SoundCaches.push_back(pSounds);
    return pSounds;
}

void OvNavMeshManager::ForgetMeshInHoles(const OvResNavMesh* pMesh)
{
    OvNavMeshManager* pManager = Get();
    if (!pManager || !pMesh)
        return;
    for (OvSgNode* pNode = pManager->m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pHole = dynamic_cast<OvSgNavMeshHoleNode*>(pNode);
        // Only the address is compared; the mesh itself is not read here.
        if (pHole && pHole->GetMesh() == pMesh)
            pHole->ForgetMesh();
    }
}
