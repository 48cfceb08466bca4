#pragma once
// OvNavMeshBodyNode: the static body that carries the collision mesh of a
// navigation mesh. Its type word has bit 1 (OV_SAP_TYPE_NAV_MESH_BODY), by which
// the actor's contact handling tells navigation ground from other objects. Its
// creator makes it static, gives it activation state 4 (never integrated, never
// woken) and adds it with OvPhysicsManager::AddStaticObject.
//
// Ownership: owned by the OvSgBodyInstanceNode it is added to.
// Thread: main thread. Errors: none.
#include <cstdint>
#include <string>

#include "physics/OvSgBodyNode.h"

inline constexpr uint32_t OV_SAP_TYPE_NAV_MESH_BODY = 0x2u;

class OvNavMeshBodyNode : public OvSgBodyNode
{
public:
    OvNavMeshBodyNode();
    ~OvNavMeshBodyNode() override;

    // The body is named after the definition that made it ("NoName" without one).
    void SetName(const char* pcName) { m_Name = pcName ? pcName : "NoName"; }
    const char* GetName() const { return m_Name.c_str(); }

private:
    std::string m_Name = "NoName";
};
