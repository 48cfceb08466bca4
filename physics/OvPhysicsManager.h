#pragma once
// OvPhysicsManager: the physics manager ('OPHM', category "Physics"). It owns the
// collision world and the contact solver and steps the simulation once per frame
// in the post-update phase: fixed steps of time scale x 1/60 s, at most three a
// frame (or one step of the frame's own delta when no whole step is due). Each
// step predicts the active bodies' placements, collides, restores them, wakes
// bodies hit by new contacts, solves the contacts, integrates and puts bodies to
// sleep. It is also the manager of every OvSgBodyInstanceNode (found with
// FindCollisionMesh) and lists the collision classes so that images bind them.
//
// Ownership: the class record owns the one manager; the application's cached
// physics pointer names it from its construction to its destruction. The manager
// neither owns nor deletes bodies or listeners: their creators remove bodies
// (RemoveObject) before deleting them, and listeners outlive the manager or take
// themselves out of m_Listeners.
// Thread: main thread. A non-recursive mutex is held for every PhysicsStep and
// for every add and remove; nothing called under it (listeners' OnObjectAdded and
// OnObjectRemoved, the body hooks) may add or remove objects - debug builds turn
// that into a failed assertion instead of a deadlock.
// Errors: none reported; null bodies are ignored.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/OvManagerBase.h"
#include "physics/OvSgBodyNode.h"
#include "physics/OvCollisionWorld.h"
#include "physics/OvPhysicsHandler.h"

class OvClockManagerBase;
class OvPhysicsListener;
class OvPhysicsRecorder;
class OvSgBodyInstanceNode;
class OvSgBodyNode;

inline constexpr float OV_PHYSICS_FIXED_STEP = 1.0f / 60.0f;
inline constexpr uint32_t OV_PHYSICS_MAX_SUB_STEPS = 3;
inline constexpr uint32_t OV_PHYSICS_SOLVER_ITERATIONS = 5;

// A plain growable pointer array: 32 entries at the first append, doubling after;
// it never shrinks, and removal moves the last entry into the hole.
template <class T>
struct OvPhysicsArray
{
    T** m_ppItems = nullptr;
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;

    OvPhysicsArray() = default;
    ~OvPhysicsArray() { std::free(m_ppItems); }
    OvPhysicsArray(const OvPhysicsArray&) = delete;
    OvPhysicsArray& operator=(const OvPhysicsArray&) = delete;

    void Reserve(uint32_t uiCapacity)
    {
        if (uiCapacity <= m_uiCapacity)
            return;
        auto** ppNew = static_cast<T**>(std::malloc(sizeof(T*) * uiCapacity));
        if (!ppNew)
            std::abort();
        if (m_uiCount)
            std::memcpy(ppNew, m_ppItems, sizeof(T*) * m_uiCount);
        std::free(m_ppItems);
        m_ppItems = ppNew;
        m_uiCapacity = uiCapacity;
    }
    void Append(T* p)
    {
        if (m_uiCount == m_uiCapacity)
            Reserve(m_uiCapacity ? m_uiCapacity * 2 : 32);
        m_ppItems[m_uiCount++] = p;
    }
    // Removes the first entry equal to p; false when there is none.
    bool Remove(const T* p)
    {
        for (uint32_t i = 0; i < m_uiCount; ++i)
        {
            if (m_ppItems[i] == p)
            {
                m_ppItems[i] = m_ppItems[--m_uiCount];
                return true;
            }
        }
        return false;
    }
    void Clear() { m_uiCount = 0; }
    uint32_t GetCount() const { return m_uiCount; }
    T* operator[](uint32_t i) const { return m_ppItems[i]; }
};

class OvPhysicsManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built.
    static OvPhysicsManager* Get();
    // The application's cached physics manager (null when it has none); without an
    // application object, the singleton.
    static OvPhysicsManager* GetCurrent();

    // Named "OvPhysicsManager", the defaults below, active list and wake list
    // reserved to 256 and 128 entries; becomes the application's cached physics
    // manager when there is an application and none is cached yet, and installs
    // its settings for the bodies.
    OvPhysicsManager();
    // Leaves the application's cached pointer when it names this manager; when
    // bodies read its settings, they read those of the newest manager left (the
    // defaults when none is). The bodies, static objects and listeners are left
    // alone.
    ~OvPhysicsManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvPhysicsManager* CreateNew() override { return new OvPhysicsManager; }
    // Declares nothing; category "Physics".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Joins the application's update, post-update and end-of-frame lists (one
    // reference each), installs the collision cache; returns 1.
    int Open() override;
    void Close() override { OvManagerBase::Close(); }
    void EndFrame() override {}
    // The frame's physics: the pause and enabled gates, then the listeners'
    // OnBeforeFrameStep, PhysicsFixedStep (the clock's frame delta) and
    // OnAfterFrameStep.
    // The physics debug view, drawn every frame while ActiveDebugRender is set
    // (the flag stays set): every dynamic body's and static object's collision
    // shape in its debug colour (bit 4 of the flag word), with its bounds box in
    // the colour of its state (bit 5).
    void DebugRender() override;
    void PostUpdate() override;

    // ResetBody on every body and static object; enabled, accumulator and fixed
    // step back to their defaults.
    virtual void ResetSimulation();
    // RemoveObject on every body, then every static object; deletes nothing; 0.
    virtual int RemoveAllObjects();

    void AddRigidBody(OvSgBodyNode* pBody);
    void AddStaticObject(OvSgBodyNode* pBody);
    // Out of the collision world and out of whichever array holds it; the
    // listeners hear of it even when it was in neither.
    void RemoveObject(OvSgBodyNode* pBody);
    // The body instance node of that name (exact, or ignoring case), without an
    // extra reference; null when none or when the node found is of another class.
    OvSgBodyInstanceNode* FindCollisionMesh(const char* pcName, int bExact);

    // The fixed-step loop over a frame delta in seconds.
    void PhysicsFixedStep(float fFrameDelta);
    // One step of h seconds, under the mutex.
    void PhysicsStep(float fStep);
    // Passes of PhysicsStep (the mutex held).
    void WakeTouchedBodies();
    void UpdateSleeping(float fStep);
    // Prepares every manifold with points, tells the flagged points' bodies,
    // runs the iterations (every normal pass of an iteration before its friction
    // passes) and tells the flagged points' bodies again.
    void SolveContacts(float fStep, uint32_t uiIterations);

    OvCollisionWorld& GetWorld() { return m_World; }
    const OvPhysicsArray<OvSgBodyNode>& GetBodies() const { return m_Bodies; }
    const OvPhysicsArray<OvSgBodyNode>& GetStaticObjects() const { return m_StaticObjects; }
    const OvPhysicsArray<OvSgBodyNode>& GetActiveBodies() const { return m_ActiveBodies; }
    // True while the calling thread holds the step/add/remove mutex.
    bool IsLockedByCaller() const { return m_LockOwner.load() == std::this_thread::get_id(); }

    // --- Fields, in the engine's order -----------------------------------------------------
    float m_fFixedStep = OV_PHYSICS_FIXED_STEP;   // seconds
    float m_fAccumulator = 0.0f;                  // seconds carried into the next frame
    uint32_t m_uiEnabled = 1;                     // 0: nothing is stepped, no listener hears anything
    uint32_t m_uiMaxSubSteps = OV_PHYSICS_MAX_SUB_STEPS;  // 0: no limit
    // Sleep time (seconds below the thresholds before a body sleeps; 0: never) and
    // gravity scale, read by every body while this manager's are installed.
    OvBodySimulationSettings m_Settings;
    OvPhysicsHandler m_Handler;
    OvPhysicsHandler* m_pHandler = &m_Handler;    // the solver in use
    OvPhysicsArray<OvSgBodyNode> m_Bodies;        // dynamic bodies, in the order added
    OvPhysicsArray<OvSgBodyNode> m_StaticObjects;
    OvPhysicsArray<OvSgBodyNode> m_ActiveBodies;  // rebuilt at the start of every step
    OvPhysicsArray<OvSgBodyNode> m_WakeList;      // bodies hit by new contacts this step
    OvPhysicsRecorder* m_pRecorder = nullptr;     // not owned; nothing installs one
    OvPhysicsArray<OvPhysicsListener> m_Listeners;  // owners append themselves; not owned
    OvCollisionWorld m_World;

private:
    // The mutex with the debug-build check that the calling thread does not
    // already hold it (a hook adding or removing objects under the step).
    void Lock();
    void Unlock();
    void AddObject(OvSgBodyNode* pBody, bool bStatic);
    OvClockManagerBase* GetClock() const;

    std::mutex m_Mutex;
    std::atomic<std::thread::id> m_LockOwner{};
};
