#pragma once
// A collision world for the path tests: nav meshes and walls built by the
// collision-mesh writer, added as group-1 objects, and the actor's floor object
// pointed at the nav body under it. Frame() steps the behaviours and copies this
// frame's world matrix into the previous-frame buffer, as the frame end does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "actor/ActorPath.h"
#include "actor/OvActorState_Behaviour_PATHFINDTO.h"
#include "actor/OvActorState_Behaviour_Simple.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvCollisionObject.h"
#include "physics/OvPhysicsManager.h"

#include "OvActorTestFixture.h"
#include "OvNavTestMesh.h"

// An n x n grid of 1 m cells at height 0 without the cells the predicate drops.
inline OvPackCollMeshInput OvNavGridWithout(int n, const std::function<bool(int, int)>& drop)
{
    OvPackCollMeshInput input;
    input.m_Name = "Room";
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            if (drop(x, z))
                continue;
            const OvVector3 a(float(x), 0, float(z)), b(float(x), 0, float(z + 1)), c(float(x + 1), 0, float(z + 1)),
                d(float(x + 1), 0, float(z));
            input.m_Triangles.push_back(OvNavTri(a, b, c));
            input.m_Triangles.push_back(OvNavTri(a, c, d));
        }
    return input;
}

// A vertical wall quad from (x0, z0) to (x1, z1), 2 m high, with the surface flags.
inline OvPackCollMeshInput OvNavWall(float x0, float z0, float x1, float z1, uint32_t uiFlags)
{
    OvPackCollMeshInput input;
    input.m_Name = "Wall";
    input.m_Materials = {{"Wall", uiFlags, 0}};
    input.m_Triangles = {OvNavTri({x0, 0, z0}, {x0, 2, z0}, {x1, 2, z1}, 0),
                         OvNavTri({x0, 0, z0}, {x1, 2, z1}, {x1, 0, z1}, 0)};
    return input;
}

class OvActorPathTest : public OvActorTest
{
protected:
    OvActorPathTest()
    {
        OvCollisionCache::Install();
        m_pModel->m_uiBaseFlags |= Bnf_Enabled;
        Place(OvVector3());
    }
    ~OvActorPathTest() override
    {
        if (OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent())
            for (OvCollisionObject* pObject : m_Objects)
                pPhysics->m_World.RemoveObject(pObject);
        for (OvCollisionObject* pObject : m_Objects)
            delete pObject;
    }
    OvCollisionObject* AddMesh(const OvPackCollMeshInput& input)
    {
        m_Meshes.push_back(std::make_unique<OvNavTestMesh>());
        m_Meshes.back()->Build(input);
        // Held as a loaded resource is, so the search's own reference never frees it.
        m_Meshes.back()->m_pMesh->AddRef();
        auto* pShape = new OvCollShapeMesh(m_Meshes.back()->m_pMesh.get());
        pShape->SetCollisionGroup(1);
        auto* pObject = new OvCollisionObject;
        pObject->SetShape(pShape);
        pObject->SetTransform(OvMatrix44(), true);
        OvPhysicsManager::GetCurrent()->m_World.AddObject(pObject);
        m_Objects.push_back(pObject);
        return pObject;
    }
    // The nav mesh becomes the actor's floor.
    void Floor(const OvPackCollMeshInput& input) { m_pActor->m_Physics.m_Results.m_pFloorObject = AddMesh(input); }
    OvSgTransformNode* NodeAt(const OvVector3& position, const OvVector3& forward = OvVector3(0, 0, 1))
    {
        auto* pNode = Keep(new OvSgTransformNode);
        const OvVector3 up(0, 1, 0);
        OvMatrix44& rLocal = *pNode->GetLocalMatrixForWrite();
        rLocal = OvMatrix44(up.Cross(forward), up, forward, position);
        rLocal.m[3][3] = 1.0f;
        pNode->RefreshWorldMatricesTree(1, 0);
        return pNode;
    }
    void Frame()
    {
        m_pActor->UpdateStateMachines();
        m_pModel->CommitWorldMatrix();
    }
    OvVector3 WorldPosition() const { return m_pModel->WorldMatrix().GetTranslation(); }

    std::vector<std::unique_ptr<OvNavTestMesh>> m_Meshes;
    std::vector<OvCollisionObject*> m_Objects;
};
