#pragma once
// OvCollShapeGroup: shapes placed by local matrices (kind 5). Children are added,
// never removed; the group keeps the box of its children in its own frame.
// Ownership: the group owns its children and deletes them with itself. The entry
// array may move when a child is added. Otherwise as OvCollShape.
#include "core/OvMatrix44.h"
#include "physics/OvCollShape.h"
#include "physics/OvCollisionCache.h"

class OvCollShapeGroup : public OvCollShape
{
public:
    struct Entry
    {
        OvMatrix44 mLocal;              // child frame in the group's frame
        OvCollShape* pShape = nullptr;  // owned
    };

    OvCollShapeGroup();
    ~OvCollShapeGroup() override;

    void ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const override;
    // The box formula over the local box.
    void GetLocalInertia(float fMass, OvVector3& rOut) const override;
    uint32_t GetKind() const override { return OV_COLL_SHAPE_GROUP; }
    // Stores the group and gives each child (group OR its own word).
    void SetCollisionGroup(uint32_t uiGroup) override;
    // Stores and passes the values to every child in entry order.
    void SetSurfaceCoefficients(float fRestitution, float fFriction, float fSecondFriction) override;
    void DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const override;

    // Appends the child (the group takes ownership), writes its box in the group's
    // frame into its record, grows the local box, ORs the group's word into the
    // child's, and unless offset fixed is set makes the local offset the mean of
    // the children's offsets.
    void AddChild(const OvMatrix44& local, OvCollShape* pChild);

    uint32_t GetChildCount() const { return m_uiCount; }
    uint32_t GetCapacity() const { return m_uiCapacity; }
    const Entry& GetEntry(uint32_t i) const { return m_pEntries[i]; }
    const OvCollisionBounds& GetLocalBox() const { return m_LocalBox; }

    // Flags bit 1: the entry storage is external and is not freed.
    static constexpr uint16_t FLAG_EXTERNAL_STORAGE = 0x2;

private:
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    uint16_t m_usGrowStep = 1;
    uint16_t m_usFlags = 0;
    Entry* m_pEntries = nullptr;
    OvCollisionBounds m_LocalBox;  // children's box in the group's frame
};
