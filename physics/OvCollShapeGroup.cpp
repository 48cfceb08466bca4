/*
 * Joins child shapes, each placed by its own local matrix, into one shape. AddChild builds what
 * the other methods read: the entry array, the merged box in the group's frame and the mean
 * offset. Bounds and inertia come from that box without visiting the children, while the setters
 * and the drawing walk the entries. An entry may hold a null shape, so those walks test for it.
 */
#include "physics/OvCollShapeGroup.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "physics/OvCollisionCache.h"

OvCollShapeGroup::OvCollShapeGroup() = default;

OvCollShapeGroup::~OvCollShapeGroup()
{
    for (uint32_t i = 0; i < m_uiCount; ++i)
        delete m_pEntries[i].pShape;
    if (!(m_usFlags & FLAG_EXTERNAL_STORAGE))
        std::free(m_pEntries);
    m_pEntries = nullptr;
    m_uiCount = m_uiCapacity = 0;
}

void OvCollShapeGroup::ComputeBounds(const OvMatrix44& world, OvCollisionBounds& rBounds) const
{
    // AddChild copies the first corner pair to the second after each growth, so centre and half
    // size describe the same box.
    const OvVector3 centre = (m_LocalBox.vMin2 + m_LocalBox.vMax2) * 0.5f;
    const OvVector3 half = (m_LocalBox.vMax - m_LocalBox.vMin) * 0.5f;
    rBounds.SetCentreExtent(TransformPoint(centre, world), OvAbsRotateExtents(half, world));
}

void OvCollShapeGroup::GetLocalInertia(float fMass, OvVector3& rOut) const
{
    // One twelfth, from the solid box formula with full side lengths. Mass 12 and sides 1, 2, 3
    // give (13, 10, 5).
    const float k = 0.083333336f;
    const OvVector3 size = m_LocalBox.vMax - m_LocalBox.vMin;
    const float X = size.x, Y = size.y, Z = size.z;
    rOut = OvVector3(k * fMass * (Y * Y + Z * Z), k * fMass * (X * X + Z * Z), k * fMass * (X * X + Y * Y));
}

void OvCollShapeGroup::SetCollisionGroup(uint32_t uiGroup)
{
    m_uiCollisionGroup = uiGroup;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        OvCollShape* pChild = m_pEntries[i].pShape;
        // The OR can only add bits; those a child received from an earlier group word stay set.
        if (pChild)
            pChild->SetCollisionGroup(uiGroup | pChild->GetCollisionGroup());
    }
}

void OvCollShapeGroup::SetSurfaceCoefficients(float fRestitution, float fFriction, float fSecondFriction)
{
    OvCollShape::SetSurfaceCoefficients(fRestitution, fFriction, fSecondFriction);
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (OvCollShape* pChild = m_pEntries[i].pShape)
            pChild->SetSurfaceCoefficients(fRestitution, fFriction, fSecondFriction);
    }
}

void OvCollShapeGroup::DebugDraw(const OvMatrix44& world, const uint32_t* puiColour) const
{
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (const OvCollShape* pChild = m_pEntries[i].pShape)
            pChild->DebugDraw(m_pEntries[i].mLocal * world, puiColour);
    }
}

void OvCollShapeGroup::AddChild(const OvMatrix44& local, OvCollShape* pChild)
{
    if (m_uiCount == m_uiCapacity)
    {
        // From capacity 0 and step 1 the capacities run 1, 2, 4, 7, 11, each step being half the
        // new capacity plus one.
        const uint32_t uiNewCapacity = m_uiCount + m_usGrowStep;
        auto* pNew = static_cast<Entry*>(std::malloc(size_t(uiNewCapacity) * sizeof(Entry)));
        for (uint32_t i = 0; i < m_uiCount; ++i)
            new (pNew + i) Entry(m_pEntries[i]);
        if (!(m_usFlags & FLAG_EXTERNAL_STORAGE))
            std::free(m_pEntries);
        // The new array comes from malloc, so from here on the group must free it.
        m_usFlags &= uint16_t(~FLAG_EXTERNAL_STORAGE);
        m_pEntries = pNew;
        m_uiCapacity = uiNewCapacity;
        const uint32_t uiStep = m_uiCapacity / 2 + 1;
        // The step is a 16-bit field; without the clamp a large value would wrap to a small one.
        m_usGrowStep = uint16_t(uiStep >= 65536u ? 0xFFFFu : uiStep);
    }
    Entry* pEntry = new (m_pEntries + m_uiCount) Entry();
    pEntry->mLocal = local;
    pEntry->pShape = pChild;
    ++m_uiCount;
    if (!pChild)
        return;

    pChild->ComputeOwnBounds(local);
    const OvCollisionBounds childBox = *pChild->GetBounds();
    m_LocalBox.GrowFirst(childBox.vMin);
    m_LocalBox.GrowFirst(childBox.vMax);
    m_LocalBox.CopyFirstToSecond();

    pChild->SetCollisionGroup(pChild->GetCollisionGroup() | m_uiCollisionGroup);

    if (!m_uiOffsetFixed)
    {
        OvVector3 sum;
        uint32_t uiUsed = 0;
        // The mean is taken afresh over the non-null children: offsets of 0 and 4 along x give 2.
        for (uint32_t i = 0; i < m_uiCount; ++i)
        {
            if (!m_pEntries[i].pShape)
                continue;
            sum += TransformPoint(m_pEntries[i].pShape->GetLocalOffset(), m_pEntries[i].mLocal);
            ++uiUsed;
        }
        m_vLocalOffset = uiUsed ? sum * (1.0f / float(uiUsed)) : OvVector3();
    }
}
