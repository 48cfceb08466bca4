/*
 * Checks the parts of the entity family around the plain entity: type records, the manager's
 * declared attributes, the test on a lighting proxy, ownership in a definition's pointer array,
 * and the update that applies attribute players. The fixture tests share one entity manager,
 * m_pEntities, and build their entities from definitions with the base fixture's helpers. Where a
 * test lets go of a definition, FlushDeferred follows the Release, and destroyed items are counted
 * only after that flush.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/OvTestMaterial.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeAnimPlayer.h"
#include "core/OvAttributeChunk.h"
#include "core/OvTestFloatPlayer.h"
#include "render/OvEntityTestFixture.h"
#include "render/OvReflectorNodes.h"
#include "render/OvRenderTargetNodes.h"
#include "world/OvWorldRecords.h"
#include "OvSgAnimatorNodeStandIn.h"

namespace
{
class EntityFamilyTest : public OvEntityTest
{
};

// An owned item that counts its destruction.
class CountedItem : public OvOwnedObject
{
public:
    explicit CountedItem(int* piDestroyed) : m_piDestroyed(piDestroyed) {}
    ~CountedItem() override { ++*m_piDestroyed; }
    // Borrowed from the test. It has to outlive the item, because the destructor writes through
    // it.
    int* m_piDestroyed;
};
}  // namespace

// The sizes are plain numbers and not sizeof expressions, so the stored records are held to fixed
// values whatever the classes measure in the current build.
TEST(EntityFamilyRecords, ShellClassesHaveTheirIdsParentsAndStoredSizes)
{
    struct Case
    {
        const OV_RTTI* m_pRecord;
        const char* m_pcParent;
        OvClassId m_cId;
        uint32_t m_uiSize;
    };
    const Case cases[] = {
        {&OvDefReflectorNode::s_Rtti, "OvDefEntityNode", OvMakeClassId("ORDN"), 640},
        {&OvSgReflectorNode::s_Rtti, "OvSgEntityNode", OvMakeClassId("ORIN"), 1584},
        {&OvDefReflectorHeader::s_Rtti, "OvChunkHeaderBase", OvMakeClassId("ORDH"), 336},
        {&OvDefRenderTargetNode::s_Rtti, "OvDefEntityNode", OvMakeClassId("OTDN"), 640},
        {&OvDefRenderTargetHeader::s_Rtti, "OvChunkHeaderBase", OvMakeClassId("OTDH"), 336},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pRecord->GetName());
        EXPECT_STREQ(c.m_pRecord->GetParent()->GetName(), c.m_pcParent);
        EXPECT_EQ(c.m_pRecord->GetClassId(), c.m_cId);
        EXPECT_EQ(c.m_pRecord->GetHeader()->m_uiObjectSize, c.m_uiSize);
        // Compares addresses: a record refers to the static pointer itself and not to the manager
        // it holds, so this passes with no manager open.
        EXPECT_EQ(c.m_pRecord->GetManagerSlot(), &OvEntityManager::s_pInstance);
        EXPECT_NE(c.m_pRecord->GetFactory(), nullptr);
    }
    OvDefReflectorHeader reflector;
    OvDefRenderTargetHeader target;
    EXPECT_EQ(reflector.m_cClassId, OvMakeClassId("ORDH"));
    // A header knows its definition class by id: ORDH goes with ORDN, and OTDH with OTDN.
    EXPECT_EQ(reflector.m_cDefClassId, OvMakeClassId("ORDN"));
    EXPECT_EQ(target.m_cDefClassId, OvMakeClassId("OTDN"));
    EXPECT_EQ(target.m_Lod.m_iIndex, -1) << "the entity chunk's defaults";
    EXPECT_EQ(target.m_Fog.FogFar, -1.0f);
}

TEST_F(EntityFamilyTest, TheManagersSwitchesAreDeclaredAndOpenSetsTwoOfThem)
{
    // The attributes are declared on a manager that is never opened, while the values at the end
    // are read from the fixture's manager.
    OvEntityManager manager;
    manager.m_uiExtFlags |= Bnf_Static;
    OvAttribute root;
    manager.DeclareAttributes(&root, nullptr);
    for (const char* pcName : {"m_uiEnableProjector", "m_uiEnableReflectors", "m_uiReflectorUpdateFreq"})
    {
        OvAttribute* pAttribute = root.FindChild(pcName);
        ASSERT_NE(pAttribute, nullptr) << pcName;
        EXPECT_EQ(pAttribute->m_Type.m_uiKind, 0x10005u) << pcName;
    }
    EXPECT_EQ(m_pEntities->m_uiEnableProjector, 1u);
    EXPECT_EQ(m_pEntities->m_uiReflectorUpdateFreq, 1u);
    EXPECT_EQ(m_pEntities->m_uiEnableReflectors, 0u) << "left to the graphics quality";
}

TEST_F(EntityFamilyTest, ALightingProxyThatIsNoTransformInstanceIsRefused)
{
    OvSgEntityNode* pEntity = MakeEntity(MakeDefinition({}));
    OvSgEntityNode* pOther = MakeEntity(MakeDefinition({}));
    OvTestMaterial plain;
    // The material lives on the stack and its count is back at 0 by the end, so the scope ends its
    // life and not the count.
    plain.m_uiExtFlags |= Bnf_Static;

    EXPECT_EQ(pEntity->SetSHLightingProxy(&plain), 0);
    EXPECT_EQ(pEntity->SHLightingProxy, nullptr);
    EXPECT_EQ(pEntity->SetSHLightingProxy(pOther), 1);
    EXPECT_EQ(pEntity->SHLightingProxy, pOther);

    // Stored by the attribute system, then checked when the attributes changed.
    OvSetCountedLink(pEntity->SHLightingProxy, static_cast<OvNodeBase*>(&plain));
    // The link was just written past SetSHLightingProxy, which would have refused the material,
    // and it replaced the valid pOther. This call has to repeat the type test, clear the link and
    // give its reference back, which the count of 0 confirms.
    pEntity->OnAttributesChanged(0);
    EXPECT_EQ(pEntity->SHLightingProxy, nullptr);
    EXPECT_EQ(plain.m_uiRefCount, 0u);
}

TEST_F(EntityFamilyTest, ADefinitionFreesItsOwningArrayByItsFlags)
{
    struct Case
    {
        uint16_t m_uiFlags;
        int m_iDestroyed;
    };
    for (const Case& c : {Case{OV_PTRARRAY_OWNS_ITEMS, 2}, Case{0, 0}, Case{OV_PTRARRAY_STORAGE_NOT_OWNED, 0}})
    {
        int iDestroyed = 0;
        // Both items raise the counter as well when they leave scope, so the expectation has to
        // run inside the loop body. iDestroyed is declared first and therefore outlives them.
        CountedItem a(&iDestroyed), b(&iDestroyed);
        void* apStorage[4] = {};
        auto* pDef = new OvDefEntityNode;
        // This is the reference that Release gives up at the end of the pass.
        pDef->AddRef();
        OvPtrArray& rArray = pDef->m_PvsData;
        if (c.m_uiFlags & OV_PTRARRAY_STORAGE_NOT_OWNED)
        {
            // Storage the array does not own: freeing it would be caught.
            rArray.m_ppItems = apStorage;
            // The capacity matches apStorage, so the single append fits and the array has no
            // reason to grow into storage of its own.
            rArray.m_uiCapacity = 4;
            rArray.m_uiFlags = c.m_uiFlags;
            rArray.Append(static_cast<void*>(&a));
        }
        else if (c.m_uiFlags & OV_PTRARRAY_OWNS_ITEMS)
        {
            // The array destroys these items itself, so they must come from new and the test must
            // not delete them. Two items make the expected count of 2.
            rArray.m_uiFlags = c.m_uiFlags;
            rArray.Append(static_cast<void*>(new CountedItem(&iDestroyed)));
            rArray.Append(static_cast<void*>(new CountedItem(&iDestroyed)));
        }
        else
        {
            rArray.Append(static_cast<void*>(&a));
            rArray.Append(static_cast<void*>(&b));
        }
        OvNodeBase::Release(pDef);
        m_App.FlushDeferred();
        EXPECT_EQ(iDestroyed, c.m_iDestroyed) << c.m_uiFlags;
    }
}

TEST_F(EntityFamilyTest, TheViewEntityHeadersMakeTheirOwnDefinitions)
{
    // The definitions and headers are plain entity shells.
    OvDefReflectorHeader header;
    OvDefEntityNode* pDef = header.NewDefinition();
    EXPECT_NE(dynamic_cast<OvDefReflectorNode*>(pDef), nullptr);
    // The new definition is not handed to Keep, so the test takes a reference and drops it again
    // to get rid of the object.
    pDef->AddRef();
    OvNodeBase::Release(pDef);
    OvDefRenderTargetHeader targetHeader;
    OvDefEntityNode* pTarget = targetHeader.NewDefinition();
    EXPECT_NE(dynamic_cast<OvDefRenderTargetNode*>(pTarget), nullptr);
    pTarget->AddRef();
    OvNodeBase::Release(pTarget);
    m_App.FlushDeferred();
}

// The animator child holds one player list per channel and m_iSecondChannelIndex picks the list.
// Channel 1 takes the second list, so FogNear becomes 7; in the other cases it stays at -1.
TEST_F(EntityFamilyTest, UpdateAppliesThePlayersOfTheEntitysChannelOnly)
{
    struct Case
    {
        const char* m_pcWhat;
        int32_t m_iChannel;
        bool m_bLists;
        float m_fFogNear;
    };
    const Case cases[] = {{"own channel", 1, true, 7.0f},
                          {"no channel", -1, true, -1.0f},
                          {"channel past the animator's", 2, true, -1.0f},
                          {"no player lists", 1, false, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvSgEntityNode* pEntity = MakeEntity(MakeDefinition({}));
        pEntity->m_iSecondChannelIndex = c.m_iChannel;
        auto* pAnimator = Keep(new OvSgAnimatorNodeStandIn);
        pAnimator->AddRef();
        pAnimator->m_uiChannelCount = 2;
        pEntity->AddChild(pAnimator);
        OvTestFloatPlayer other("FogNear", 3.0f), own("FogNear", 7.0f);
        // Three lists are filled although m_uiChannelCount is 2. Channel 2 therefore has a list,
        // and it is the channel count that must rule it out; if it were applied, FogNear would
        // read 3.
        if (c.m_bLists)
            pAnimator->m_PlayerLists = {{other.m_pPlayer.get()}, {own.m_pPlayer.get()}, {other.m_pPlayer.get()}};
        pEntity->Update();
        EXPECT_FLOAT_EQ(pEntity->m_State.m_Fog.FogNear, c.m_fFogNear);
    }
}
