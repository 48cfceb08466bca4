#pragma once
// What the physics manager, step, dynamics and instance tests share: an
// application with a clock and a physics manager of the test's own, a listener
// and a body that log what they are told, and box and mesh-floor bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/OvNodeBase.h"
#include "physics/OvSgBodyNode.h"
#include "physics/OvCollShapeBox.h"
#include "physics/OvCollShapeMesh.h"
#include "physics/OvCollisionCache.h"
#include "physics/OvPhysicsListener.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgRigidBodyNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"

#include "physics/OvCollPackedMesh.h"

struct OvPhysicsTestLog
{
    std::vector<std::string> m_Lines;
    void Add(const std::string& line) { m_Lines.push_back(line); }
    // The lines that start with the prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Lines)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
};

class OvRecordingListener : public OvPhysicsListener
{
public:
    explicit OvRecordingListener(OvPhysicsTestLog& rLog) : m_rLog(rLog) {}
    void OnObjectAdded(OvSgBodyNode* pBody) override { m_rLog.Add("added"); }
    void OnObjectRemoved(OvSgBodyNode* pBody) override { m_rLog.Add("removed"); }
    void OnBeforeSubStep(float fStep) override
    {
        m_rLog.Add("before-sub");
        m_Steps.push_back(fStep);
    }
    void OnAfterSubStep(float fStep) override { m_rLog.Add("after-sub"); }
    void OnAfterFrameStep() override { m_rLog.Add("after-frame"); }
    void OnBeforeFrameStep() override { m_rLog.Add("before-frame"); }

    OvPhysicsTestLog& m_rLog;
    std::vector<float> m_Steps;
};

// A rigid body that logs every hook as "<name> <hook>".
class OvRecordingBody : public OvSgRigidBodyNode
{
public:
    OvRecordingBody(OvPhysicsTestLog& rLog, std::string name) : m_rLog(rLog), m_Name(std::move(name)) {}
    void PreStep(float fStep) override
    {
        m_rLog.Add(m_Name + " PreStep");
        m_PreSteps.push_back(fStep);
    }
    void OnPrepareContacts(OvContactManifold*) override { m_rLog.Add(m_Name + " OnPrepareContacts"); }
    void OnFlaggedContactBeforeSolve(OvContactPoint*, OvSgBodyNode*, OvSgBodyNode*, float) override
    {
        m_rLog.Add(m_Name + " FlaggedBefore");
    }
    void OnFlaggedContactAfterSolve(OvContactPoint*, OvSgBodyNode*, OvSgBodyNode*, float) override
    {
        m_rLog.Add(m_Name + " FlaggedAfter");
    }
    void OnContactManifold(OvContactManifold*) override { m_rLog.Add(m_Name + " OnContactManifold"); }
    void PostStep(float fStep) override { m_rLog.Add(m_Name + " PostStep"); }

    OvPhysicsTestLog& m_rLog;
    std::string m_Name;
    std::vector<float> m_PreSteps;
};

inline OvMatrix44 OvTestTranslation(float x, float y, float z)
{
    OvMatrix44 m;
    m.SetRow(3, OvVector3(x, y, z));
    m.m[3][3] = 1.0f;
    return m;
}

// Rotation about z by fRadians (row vectors), at the translation.
inline OvMatrix44 OvTestRotationZ(float fRadians, const OvVector3& at = OvVector3())
{
    OvMatrix44 m;
    const float c = std::cos(fRadians), s = std::sin(fRadians);
    m.SetRow(0, OvVector3(c, s, 0));
    m.SetRow(1, OvVector3(-s, c, 0));
    m.SetRow(2, OvVector3(0, 0, 1));
    m.SetRow(3, at);
    m.m[3][3] = 1.0f;
    return m;
}

class OvPhysicsTestBase : public ::testing::Test
{
protected:
    struct CacheInstaller
    {
        CacheInstaller() { OvCollisionCache::Install(); }
    } m_Installer;
    OvApp m_App;
    OvClockManager m_Clock;
    std::unique_ptr<OvPhysicsManager> m_pPhysics;
    OvPhysicsManager& m_Physics;
    OvPhysicsTestLog m_Log;
    OvRecordingListener m_Listener{m_Log};
    std::vector<OvSgBodyNode*> m_Owned;                   // deleted after they left the manager
    std::vector<std::unique_ptr<OvCollTestMesh>> m_Meshes;

    OvPhysicsTestBase() : m_pPhysics(MakeManager()), m_Physics(*m_pPhysics)
    {
        m_App.m_apCachedManagers[OvCached_Clock] = &m_Clock;
        m_App.m_apCachedManagers[OvCached_Physics] = m_pPhysics.get();
        m_Clock.m_fFrameTime = 1.0f / 60.0f;
        m_Physics.m_Listeners.Append(&m_Listener);
    }
    ~OvPhysicsTestBase() override
    {
        m_Physics.m_Listeners.Clear();
        m_Physics.RemoveAllObjects();
        for (OvSgBodyNode* pBody : m_Owned)
            delete pBody;
        m_App.m_apCachedManagers[OvCached_Physics] = nullptr;
        m_App.m_apCachedManagers[OvCached_Clock] = nullptr;
    }
    static OvPhysicsManager* MakeManager()
    {
        auto* p = new OvPhysicsManager;
        // Never freed by a release: the test owns it.
        p->m_uiExtFlags |= Bnf_Static;
        return p;
    }

    template <class T>
    T* Own(T* pBody)
    {
        m_Owned.push_back(pBody);
        return pBody;
    }
    // A dynamic box of half extents h at the node-origin matrix, mass 1, surface
    // coefficients restitution 0.1, frictions 0.5 (the collision definition's).
    OvSgRigidBodyNode* Box(const OvVector3& h, const OvMatrix44& at, OvSgRigidBodyNode* pBody = nullptr)
    {
        if (!pBody)
            pBody = Own(new OvSgRigidBodyNode);
        auto* pShape = new OvCollShapeBox(h);
        pShape->SetSurfaceCoefficients(0.1f, 0.5f, 0.5f);
        pBody->SetShape(pShape);
        pBody->SetMass(1.0f);
        pBody->SetWorldTransform(at);
        return pBody;
    }
    // A static mesh floor over x, z in [-fHalf, fHalf] at y 0, placed by the matrix.
    OvSgRigidBodyNode* MeshFloor(float fHalf, const OvMatrix44& at)
    {
        OvPackCollMeshInput input;
        input.m_Name = "Floor";
        input.m_Triangles = {OvPackTri({-fHalf, 0, -fHalf}, {-fHalf, 0, fHalf}, {fHalf, 0, fHalf}),
                             OvPackTri({-fHalf, 0, -fHalf}, {fHalf, 0, fHalf}, {fHalf, 0, -fHalf})};
        m_Meshes.push_back(std::make_unique<OvCollTestMesh>());
        OvBuildPackedMesh(input, *m_Meshes.back());
        auto* pBody = Own(new OvSgRigidBodyNode);
        auto* pShape = new OvCollShapeMesh(m_Meshes.back()->m_pMesh.get());
        pShape->SetSurfaceCoefficients(0.1f, 0.5f, 0.5f);
        pBody->m_uiCollisionFlags |= OV_COLLISION_STATIC;
        pBody->SetShape(pShape);
        pBody->SetMass(10.0f);
        pBody->SetTransform(at, true);
        return pBody;
    }
};
