/*
 * Reads collision definitions and makes bodies from them. The fields come from a record in an
 * attribute chunk or in a data block, and both ways end in ReadStoredSettings. CreateInstance,
 * when given a parent, makes a rigid body, lets BuildCollision fill it, places it, hands it to the
 * physics manager and links it with the parent's transform node. The instance node it returns
 * carries that body, or none when there was no parent.
 */
#include "physics/OvDefCollisionNode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/OV_RTTI.h"
#include "core/OvAttributeChunk.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvCollObject_Mesh.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeCylinder.h"
#include "physics/OvCollShapeGroup.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollShapeSphere.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyInstanceNode.h"
#include "physics/OvSgRigidBodyNode.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefCollisionNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefCollisionNode", &OvDefNode::s_Rtti, OvMakeClassId("OCDN"),
                                   0, OV_DEF_COLLISION_NODE_STORED_SIZE, &OvPhysicsManager::s_pInstance,
                                   &OvNewObject<OvDefCollisionNode>);

namespace
{
bool ReadCollisionDefinitionRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                   OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "collision definition",
                             &OvDefCollisionNode::ReadStoredSettings);
}

const bool g_bCollisionDefinitionRegistered =
    (OvRegisterImageRecordFunction(&OvDefCollisionNode::s_Rtti, &ReadCollisionDefinitionRecord), true);

// Limits a value to [0, 1]: -0.5 gives 0 and 1.5 gives 1. A NaN fails both comparisons and comes
// back unchanged.
float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Squared lengths below this count as zero.
constexpr float kSafeLengthSquared = 1.4210855e-14f;
}  // namespace

OvDefCollisionNode::OvDefCollisionNode() = default;

OvDefCollisionNode::~OvDefCollisionNode() = default;

void OvDefCollisionNode::DebugRender()
{
    if (OvNodeBase* pMesh = GetAssociatedNode())
        pMesh->DebugRender();
}

void OvDefCollisionNode::ReadStoredSettings(const OvDefCollisionNodeRecord& r)
{
    m_uiCollisionFlags = r.m_uiCollisionFlags;
    m_uiWord212 = r.m_uiWord212;
    m_uiShapeKind = r.m_uiShapeKind;
    m_fRestitution = r.m_fRestitution;
    m_fFriction = r.m_fFriction;
    m_fSecondFriction = r.m_fSecondFriction;
    m_uiDynamic = r.m_uiDynamic;
    m_fMass = r.m_fMass;
    m_fLinearDamping = r.m_fLinearDamping;
    m_fAngularDamping = r.m_fAngularDamping;
    m_uiUserWord = r.m_uiUserWord;
}

// Only the first chunk with the matching name counts: the loop returns after it even when its
// record could not be read.
void OvDefCollisionNode::ReadStoredDefinitionChunk()
{
    for (OvAttributeChunk* pChunk = m_pAttributeChunks; pChunk; pChunk = pChunk->GetNext())
    {
        const char* pcChunkName = pChunk->GetName();
        if (!pcChunkName || strcasecmp(pcChunkName, OV_COLLISION_DEFINITION_CHUNK) != 0)
            continue;
        const void* pData = pChunk->GetData();
        // A chunk without data becomes a view of size 0, so its length is never taken at face
        // value.
        const OvImageBlockView record(static_cast<const uint8_t*>(pData), pData ? pChunk->m_uiDataSize : 0);
        OvImageCheck check(GetName() ? GetName() : "NoName");
        // The chunk's collision flags stay: the record gives the other fields.
        const uint32_t uiFlags = m_uiCollisionFlags;
        if (!ReadCollisionDefinitionRecord(this, record, 0, check))
            std::printf("Collision definition: stored record ignored: %s\n", check.GetMessage().c_str());
        // ReadStoredSettings also writes the collision flags, so the value saved before the read
        // goes back here.
        m_uiCollisionFlags = uiFlags;
        return;
    }
}

// Everything that can fail is checked before the definition is allocated, so the early returns
// have nothing to release.
OvDefCollisionNode* OvDefCollisionNode::CreateFromStoredRecord(const OvImageBlockView& block, uint32_t uiOffset,
                                                               OvImageCheck& rCheck)
{
    OvDefCollisionNodeRecord record{};
    if (!block.ReadRecord(uiOffset, record))
    {
        rCheck.Fail("collision definition at %u runs past its block", uiOffset);
        return nullptr;
    }
    const char* pcName = nullptr;
    const char* pcTag = nullptr;
    // The text offsets count from uiOffset, which needs the node base record to lie at the very
    // start of the definition record.
    if (!block.ResolveText(uiOffset + uint32_t(offsetof(OvNodeBaseRecord, m_pcName)), &pcName) ||
        !block.ResolveText(uiOffset + uint32_t(offsetof(OvNodeBaseRecord, m_pcTag)), &pcTag))
    {
        rCheck.Fail("collision definition at %u: name or tag outside its block", uiOffset);
        return nullptr;
    }
    auto* pDef = new OvDefCollisionNode;
    pDef->AddRef();
    pDef->CreateRuntimeData();
    // The texts are copied: the made definition does not live in the image.
    pDef->m_uiBaseFlags = record.m_Def.m_Node.m_uiBaseFlags & ~Bnf_FromFile;
    pDef->SetName(pcName);
    pDef->SetTag(pcTag);
    pDef->ReadStoredSettings(record);
    return pDef;
}

// The shape is built only from a collision mesh, while the static flag at the end is set for every
// body passed in. Shape kinds other than box, sphere and cylinder use the mesh itself.
void OvDefCollisionNode::BuildCollision(OvSgBodyNode* pBody)
{
    if (!pBody)
        return;
    auto* pMesh = dynamic_cast<OvCollObject_Mesh*>(GetAssociatedNode());
    // The cast alone is not enough: the mesh must also report the collision mesh resource kind.
    if (pMesh && pMesh->GetResourceKind() == OV_RESOURCE_KIND_COLLISION_MESH)
    {
        OvCollShape* pShape = nullptr;
        const bool bPrimitive = m_uiShapeKind == OV_COLLISION_SHAPE_BOX || m_uiShapeKind == OV_COLLISION_SHAPE_SPHERE ||
                                m_uiShapeKind == OV_COLLISION_SHAPE_CYLINDER;
        if (!bPrimitive)
            pShape = new OvCollShapeMesh(pMesh);
        else if (pMesh->GetNodeCount() > 0)
        {
            // The primitive is fitted to the mesh's root box and sits on its centre.
            const OvCollMeshNode* pRoot = pMesh->GetNode(0);
            const OvVector3 c(pRoot->m_afCentre[0], pRoot->m_afCentre[1], pRoot->m_afCentre[2]);
            const OvVector3 h(pRoot->m_afHalfExtents[0], pRoot->m_afHalfExtents[1], pRoot->m_afHalfExtents[2]);
            OvCollShape* pPrimitive = nullptr;
            // The box takes the half extents as they are. The cylinder takes the larger of h.x and
            // h.z, then h.y, so h = (1, 3, 2) passes 2 and 3.
            if (m_uiShapeKind == OV_COLLISION_SHAPE_BOX)
                pPrimitive = new OvCollShapeBox(h);
            else if (m_uiShapeKind == OV_COLLISION_SHAPE_SPHERE)
            {
                // The radius is the half diagonal, so the sphere encloses the whole root box: h =
                // (1, 2, 2) gives the square root of 9, which is 3.
                const float fSquared = h.x * h.x + h.y * h.y + h.z * h.z;
                pPrimitive = new OvCollShapeSphere(fSquared < kSafeLengthSquared ? 0.0f : std::sqrt(fSquared));
            }
            else
                pPrimitive = new OvCollShapeCylinder(std::max(h.z, h.x), h.y);
            // The primitives are constructed from sizes alone, so the box's centre goes into the
            // transform of a group's child.
            auto* pGroup = new OvCollShapeGroup;
            OvMatrix44 local;
            local.SetRow(3, c);
            // Row 3 holds the translation and was filled from a vector, so its last element is set
            // to 1 to keep the matrix affine.
            local.m[3][3] = 1.0f;
            pGroup->AddChild(local, pPrimitive);
            pShape = pGroup;
        }
        // A primitive over a mesh without a root box: no shape, only the static flag.
        if (pShape)
        {
            // The coefficients belong to the shape, while mass and dampings belong to the body. A
            // stored damping of 1.5 reaches the body as 1.
            pShape->SetSurfaceCoefficients(m_fRestitution, m_fFriction, m_fSecondFriction);
            pBody->SetShape(pShape);
            pBody->SetMass(m_fMass);
            pBody->m_fLinearDamping = Clamp01(m_fLinearDamping);
            pBody->m_fAngularDamping = Clamp01(m_fAngularDamping);
            pBody->m_uiUserWord1 = m_uiUserWord;
        }
    }
    // Only the static bit changes; the body's other collision flags stay as they were.
    if (m_uiDynamic)
        pBody->m_uiCollisionFlags &= ~OV_COLLISION_STATIC;
    else
        pBody->m_uiCollisionFlags |= OV_COLLISION_STATIC;
}

OvSgNode* OvDefCollisionNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgRigidBodyNode* pBody = nullptr;
    if (pParent)
    {
        pBody = new OvSgRigidBodyNode;
        // Runs before the placement and AddRigidBody: it settles whether the body is static, which
        // the placement asks, and the manager then receives a body with its shape and mass.
        BuildCollision(pBody);
        // A moving body starts where its parent stands: left at its constructor's
        // placement, its centre would start at the world's origin whatever the
        // level says, and every such body of a level would start in one place.
        OvSgTransformNode* pPlace = pParent->GetTransformNode();
        // With translations in row 3 the left factor applies first: the parent's local placement,
        // then the space that placement is given in. A static body is not placed here.
        if (pPlace && !pBody->IsStatic())
            pBody->SetWorldTransform(*pPlace->GetLocalMatrix() * pPlace->GetParentSpaceMatrix());
        // Without a physics manager the body is still made, linked and given to the instance; it
        // is just not added to a manager.
        if (OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent())
            pPhysics->AddRigidBody(pBody);
        // The parent carries the body and follows it.
        if (OvSgTransformNode* pParentNode = pParent->GetTransformNode())
        {
            pParentNode->m_pAttachedBody = pBody;
            pBody->SetLinkedNode(pParentNode);
        }
    }

    auto* pInstance = new OvSgBodyInstanceNode;
    pInstance->AddRef();
    // Without a parent there is no body, and the instance is returned empty.
    if (pBody)
        pInstance->AddBody(pBody);
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pInstance->SetTag(GetTag() ? GetTag() : "NoTag");
    pInstance->m_uiExtFlags |= 0x80u;

    for (OvAttributeChunk* pChunk = m_pAttributeChunks; pChunk; pChunk = pChunk->GetNext())
    {
        const char* pcChunkName = pChunk->GetName();
        if (!pcChunkName || strcasecmp(pcChunkName, OV_COLLISION_CHANNEL_ATTRIBUTE) != 0)
            continue;
        int32_t iChannel = -1;
        // A chunk shorter than four bytes is not read, and the instance keeps the channel it was
        // constructed with.
        if (const void* pData = pChunk->GetData(); pData && pChunk->m_uiDataSize >= sizeof(iChannel))
        {
            // Copied as bytes, so the chunk's data needs no particular alignment.
            std::memcpy(&iChannel, pData, sizeof(iChannel));
            pInstance->m_iAnimatorControlChannelIndex = iChannel;
            // Comes after the channel is stored, so the capture is made with the new value in
            // place.
            pInstance->CaptureResetData();
        }
        // The first chunk of this name ends the search, even when its data was too short to use.
        break;
    }
    return pInstance;
}
