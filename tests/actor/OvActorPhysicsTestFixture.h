#pragma once
// The fixture of the actor physics tests: the actor's model under a live level
// node, the physics manager's world with navigation-mesh bodies, plain mesh
// bodies and the actor bodies the test makes, and the actor's frame as the
// per-frame update runs it: the update's physics part (body, size, probes,
// feet), the motion step (displacement), the physics manager's frame (with the
// fixture's own frame delta) and the frame end (world matrices committed).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actor/OvActorPhysics.h"
#include "actor/OvSgActorRigidBodyNode.h"
#include "anim/OvDefAnimatorHeader.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvDefCollisionNode.h"
#include "physics/OvNavMeshBodyNode.h"
#include "physics/OvPersistentManifold.h"
#include "physics/OvPhysicsListener.h"
#include "physics/OvPhysicsManager.h"

#include "OvActorTestFixture.h"
#include "OvNavTestMesh.h"

// A quad a, b, c, d (in order around it) as two triangles of one material.
inline void OvAddQuad(OvPackCollMeshInput& rInput, const OvVector3& a, const OvVector3& b, const OvVector3& c,
                      const OvVector3& d, int32_t iMaterial = -1)
{
    rInput.m_Triangles.push_back(OvNavTri(a, b, c, iMaterial));
    rInput.m_Triangles.push_back(OvNavTri(a, c, d, iMaterial));
}

// A floor from (x0, z0) to (x1, z1) at height y, facing up.
inline void OvAddFloor(OvPackCollMeshInput& rInput, float x0, float z0, float x1, float z1, float y,
                       int32_t iMaterial = -1)
{
    OvAddQuad(rInput, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, iMaterial);
}

class OvActorPhysicsTest : public OvActorTest
{
protected:
    OvActorPhysicsTest()
    {
        OvCollisionCache::Install();
        m_pPhysics = OvPhysicsManager::GetCurrent();
        m_pPhysics->m_fAccumulator = 0.0f;
        m_uiListenersBefore = m_pPhysics->m_Listeners.GetCount();
        m_pLevel = Keep(new OvSgTransformNode);
        m_pLevel->SetName("Level");
        m_pModel->SetName("Rovan");
        m_pLevel->AddChild(m_pModel);
        Place(OvVector3());
        EndFrame();
    }
    ~OvActorPhysicsTest() override
    {
        for (OvSgBodyNode* pBody : m_Bodies)
        {
            m_pPhysics->RemoveObject(pBody);
            delete pBody;
        }
        // The tree holds its nodes in a cycle until it is taken apart.
        m_pLevel->RemoveFromTree(1, 0);
    }

    // A static navigation-mesh body of the input, placed by the matrix.
    OvNavMeshBodyNode* AddNavMesh(const OvPackCollMeshInput& input, const OvMatrix44& world = OvMatrix44())
    {
        OvResNavMesh* pMesh = BuildMesh(input);
        auto* pBody = new OvNavMeshBodyNode;
        pBody->SetName(input.m_Name.c_str());
        pBody->SetShape(new OvCollShapeMesh(pMesh));
        pBody->m_uiCollisionFlags |= OV_COLLISION_STATIC;
        pBody->SetActivationState(4);
        pBody->SetWorldTransform(world);
        m_pPhysics->AddStaticObject(pBody);
        m_Bodies.push_back(pBody);
        return pBody;
    }
    // A static body of a plain collision mesh whose collision definition has the flags.
    OvSgBodyNode* AddCollisionMesh(const OvPackCollMeshInput& input, uint32_t uiCollisionFlags)
    {
        OvResNavMesh* pMesh = BuildMesh(input);
        auto* pDef = Keep(new OvDefCollisionNode);
        pDef->m_uiCollisionFlags = uiCollisionFlags;
        pMesh->SetOwningDefinition(pDef);
        auto* pBody = new OvSgRigidBodyNode;
        pBody->SetShape(new OvCollShapeMesh(pMesh));
        pBody->m_uiCollisionFlags |= OV_COLLISION_STATIC;
        pBody->SetActivationState(4);
        m_pPhysics->AddStaticObject(pBody);
        m_Bodies.push_back(pBody);
        return pBody;
    }
    OvResNavMesh* BuildMesh(const OvPackCollMeshInput& input)
    {
        m_Meshes.push_back(std::make_unique<OvNavTestMesh>());
        m_Meshes.back()->Build(input);
        return m_Meshes.back()->m_pMesh.get();
    }

    // An animator under the model with the named channels (identity placements).
    OvSgAnimatorNode* AddAnimator(const std::vector<std::string>& names)
    {
        OvAnimatorRig rig;
        rig.m_uiChannelCount = uint32_t(names.size());
        for (const std::string& name : names)
        {
            rig.m_BindMatrices.push_back(OvMatrix44::Identity);
            rig.m_Links.push_back(OvAnimatorLink{0u, -1});
            rig.m_Names.push_back(name);
            rig.m_HasName.push_back(1);
        }
        OvDefAnimatorNode* pDef = Keep(new OvDefAnimatorNode);
        pDef->SetRig(rig);
        auto* pAnimator = static_cast<OvSgAnimatorNode*>(pDef->CreateInstance(0, nullptr, m_pModel, 0));
        m_Kept.push_back(pAnimator);
        return pAnimator;
    }

    // A second actor of its own definition at the position, under the level.
    OvSgActorNode* AddActor(OvDefActorNode* pDef, const OvVector3& position, const char* pcName)
    {
        auto* pModel = Keep(new OvSgTransformNode);
        pModel->SetName(pcName);
        m_pLevel->AddChild(pModel);
        OvMatrix44& rLocal = *pModel->GetLocalMatrixForWrite();
        rLocal = OvMatrix44();
        rLocal.SetTranslation(position);
        rLocal.m[3][3] = 1.0f;
        pModel->RefreshWorldMatricesTree(1, 0);
        pModel->CommitWorldMatrix();
        OvSgActorNode* pActor = Keep(new OvSgActorNode);
        pActor->SetDefinition(pDef);
        pActor->SetTransformNode(pModel);
        return pActor;
    }

    // The physics part of the actor's update.
    void PhysicsUpdate(OvSgActorNode* pActor)
    {
        pActor->m_vFrameDisplacement = OvVector3();
        pActor->m_Physics.EnsureBody();
        pActor->m_Physics.SetStealthCollisionSize(pActor->m_AIManager.Stealth != 0);
        pActor->m_Physics.CastProbeRays();
        pActor->m_Physics.UpdateProbeResults();
        pActor->m_Physics.CastFootRays();
        pActor->m_Physics.SendFootstepEvents();
    }
    void Motion(OvSgActorNode* pActor)
    {
        pActor->ComputeDisplacement();
        pActor->ApplyDisplacement();
    }
    // The physics manager's post-update with the fixture's frame delta.
    void PhysicsFrame()
    {
        for (uint32_t i = 0; i < m_pPhysics->m_Listeners.GetCount(); ++i)
            m_pPhysics->m_Listeners[i]->OnBeforeFrameStep();
        m_pPhysics->PhysicsFixedStep(m_App.m_fFrameTime);
        for (uint32_t i = 0; i < m_pPhysics->m_Listeners.GetCount(); ++i)
            m_pPhysics->m_Listeners[i]->OnAfterFrameStep();
    }
    void EndFrame()
    {
        m_pLevel->RefreshWorldMatricesTree(1, 0);
        CommitTree(m_pLevel);
    }
    static void CommitTree(OvSgNode* pNode)
    {
        pNode->CommitWorldMatrix();
        for (OvSgNode* pChild = pNode->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            CommitTree(pChild);
    }
    // One whole frame of the given actors.
    void Frame(std::initializer_list<OvSgActorNode*> actors)
    {
        for (OvSgActorNode* pActor : actors)
            PhysicsUpdate(pActor);
        for (OvSgActorNode* pActor : actors)
            Motion(pActor);
        PhysicsFrame();
        EndFrame();
    }
    void Frame() { Frame({m_pActor}); }
    OvVector3 Position(OvSgActorNode* pActor) { return pActor->GetModelWorldMatrix().GetTranslation(); }
    OvVector3 Position() { return Position(m_pActor); }

    // Every contact point of the body's manifolds has its response bits clear.
    bool SolverNeverMoves(const OvSgBodyNode* pBody, uint32_t* puiPoints = nullptr)
    {
        OvContactPairCache* pCache = m_pPhysics->GetWorld().GetContactPairCache();
        uint32_t uiPoints = 0;
        bool bClear = true;
        for (uint32_t i = 0; pCache && i < pCache->GetPoolCount(); ++i)
        {
            const OvContactManifold* pManifold = pCache->GetManifoldAt(int32_t(i));
            if (pManifold->m_pFirst != pBody && pManifold->m_pSecond != pBody)
                continue;
            for (uint32_t k = 0; k < pManifold->m_uiPointCount; ++k, ++uiPoints)
                bClear = bClear && (pManifold->m_aPoints[k].m_uiFlags & 0xC0u) == 0;
        }
        if (puiPoints)
            *puiPoints = uiPoints;
        return bClear;
    }

    OvPhysicsManager* m_pPhysics = nullptr;
    uint32_t m_uiListenersBefore = 0;
    OvSgTransformNode* m_pLevel = nullptr;
    std::vector<std::unique_ptr<OvNavTestMesh>> m_Meshes;
    std::vector<OvSgBodyNode*> m_Bodies;
};
