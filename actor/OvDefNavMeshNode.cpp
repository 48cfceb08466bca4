/*
 * Puts a navigation mesh into the world as a static physics body. CreateInstance wraps the
 * definition's mesh in a shape and a body, then hangs that body on a carrier node looked up by the
 * name StripNumberedSuffix returns, creating the carrier for the first piece.
 */
#include "actor/OvDefNavMeshNode.h"

#include <cctype>
#include <cstring>
#include <string>

#include "actor/OvNavMeshManager.h"
#include "actor/OvResNavMesh.h"
#include "core/OV_RTTI.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvNavMeshBodyNode.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyInstanceNode.h"

OV_RTTI OvDefNavMeshNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefNavMeshNode", &OvDefNode::s_Rtti, OvMakeClassId("ONDN"), 0,
                                 OV_DEF_COLLISION_NODE_STORED_SIZE, &OvNavMeshManager::s_pInstance,
                                 &OvNewObject<OvDefNavMeshNode>);

namespace
{
constexpr size_t kCarrierBuffer = 512;
// The carrier is driven like moving scenery.
constexpr uint32_t kCarrierExtFlag = 0x80u;

bool IsVisibilityName(const char* pcName)
{
    std::string name = pcName ? pcName : "NoName";
    // The cast matters: toupper on a negative char is undefined behaviour.
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name.find("OV_PVS") != std::string::npos;
}
}  // namespace

void StripNumberedSuffix(const char* pcName, char* pcOut, size_t uiSize)
{
    if (!pcOut || uiSize == 0)
        return;
    const size_t uiLength = pcName ? std::strlen(pcName) : 0;
    // From the end: digits, ":", digits, ":", digits, then "_".
    size_t i = uiLength;
    int iColons = 0;
    bool bSuffix = false;
    // "Floor_0:12:3" is walked back over 3, 12 and 0 with two colons counted and stops at the "_"
    // at index 5, so five characters, "Floor", are kept. "Floor_1:2" reaches its "_" with one
    // colon and stays whole, as does a name with a third colon.
    while (i > 0)
    {
        const char c = pcName[i - 1];
        if (std::isdigit(static_cast<unsigned char>(c)))
        {
            --i;
            continue;
        }
        if (c == ':' && iColons < 2)
        {
            ++iColons;
            --i;
            continue;
        }
        bSuffix = c == '_' && iColons == 2 && i - 1 <= 511;
        break;
    }
    const size_t uiKeep = bSuffix ? i - 1 : uiLength;
    const size_t uiCopy = std::min(uiKeep, uiSize - 1);
    // A null name has length 0, so it never reaches memcpy and gives an empty string.
    if (uiCopy)
        std::memcpy(pcOut, pcName, uiCopy);
    pcOut[uiCopy] = '\0';
}

OvSgNode* OvDefNavMeshNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    // Both rejections come before anything is allocated, so returning null leaves nothing to
    // release.
    if (IsVisibilityName(GetName()))
        return nullptr;
    auto* pMesh = dynamic_cast<OvCollObject_Mesh*>(GetAssociatedNode());
    if (!pMesh || pMesh->GetResourceKind() != OV_RESOURCE_KIND_COLLISION_MESH || pMesh->GetTriangleCount() == 0)
        return nullptr;

    auto* pBody = new OvNavMeshBodyNode;
    auto* pShape = new OvCollShapeMesh(pMesh);
    pShape->SetSurfaceCoefficients(1.0f, 1.0f, 0.7f);
    pBody->SetName(GetName() ? GetName() : "NoName");
    pBody->SetShape(pShape);

    char acCarrier[kCarrierBuffer];
    StripNumberedSuffix(GetName() ? GetName() : "NoName", acCarrier, sizeof(acCarrier));
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    OvSgBodyInstanceNode* pCarrier = pPhysics ? pPhysics->FindCollisionMesh(acCarrier, 1) : nullptr;
    // Either branch leaves exactly one new reference for the caller. A carrier that is found keeps
    // its place in the scene; uiId and pParent count only when one is created.
    if (pCarrier)
        pCarrier->AddRef();
    else
    {
        pCarrier = new OvSgBodyInstanceNode;
        pCarrier->AddRef();
        Instantiate(pCarrier, uiId, acCarrier, pParent, 1, 1);
        pCarrier->m_uiExtFlags |= kCarrierExtFlag;
    }
    pCarrier->AddBody(pBody);
    pBody->m_uiCollisionFlags |= OV_COLLISION_STATIC;
    pBody->SetActivationState(4);
    pBody->m_uiCollisionFlags &= ~1u;
    // The flags and activation state are set before this, so the physics manager receives the body
    // in its final form. Without a manager the body still hangs on its carrier but is registered
    // nowhere.
    if (pPhysics)
        pPhysics->AddStaticObject(pBody);
    return pCarrier;
}
