// Light templates: the chunk's definition, the target found by name, and the
// per-frame registration with the enclosing render node.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OvLightTestFixture.h"
#include "OvTestImageLoad.h"
#include "render/light/OvLightTemplateNodes.h"
#include "tools/pack/OvPackLights.h"

namespace
{
// Compares by pointer and stops at the first match, so a light listed twice still gives one true.
// Tests that care about duplicates check GetCount as well.
bool Lists(const OvSgNode* pNode, const OvNodeBase* pLight)
{
    for (uint32_t i = 0; i < pNode->m_Lights.GetCount(); ++i)
        if (pNode->m_Lights.Get(i) == pLight)
            return true;
    return false;
}
}  // namespace

class LightTemplateTest : public OvLightTest
{
protected:
    void SetUp() override
    {
        OvLightTest::SetUp();
        // The application holds a plain pointer to the fixture's manager, which is why TearDown
        // empties this list before the base class destroys the manager.
        m_App.m_Managers = {m_pLights.get()};
        m_pLights->m_uiBaseFlags |= Bnf_Enabled;
        m_pSource = MakeLightDef(LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_SCOPE_PARENT);
        // MakeTemplate writes this same name into each template definition, so both must change
        // together.
        m_pSource->SetName("Lamp");
        m_pLights->AddDefNode(m_pSource);
        m_pRoom = MakeNode<OvSgRenderNode>();
    }
    void TearDown() override
    {
        // Must come before the base TearDown, which destroys the manager this list still points
        // to.
        m_App.m_Managers.clear();
        OvLightTest::TearDown();
    }

    template <class T>
    T* MakeNode(OvSgNode* pParent = nullptr)
    {
        T* pNode = Keep(new T);
        pNode->AddRef();
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }
    OvSgLightNode* SourceInstance(OvSgNode* pParent)
    {
        // No instance name is passed, so the light is named after its definition with a running
        // number: the first call gives "Lamp:0", the second "Lamp:1".
        auto* pLight = Keep(dynamic_cast<OvSgLightNode*>(m_pSource->CreateInstance(0, nullptr, pParent, 0)));
        return pLight;
    }
    OvSgLightTemplateNode* MakeTemplate(OvSgNode* pParent, OvClassId cType = OvDefLightNode::s_Rtti.GetClassId())
    {
        auto* pDef = Keep(new OvDefLightTemplateNode);
        pDef->AddRef();
        // The class id and source name have to be set before CreateInstance, because the instance
        // already carries its target's name when it is returned, before any Update.
        pDef->m_uiTemplateManagerTypeId = cType;
        pDef->m_TemplateNodeName = "Lamp";
        // Kept in call order, so m_Templates[0] is the definition behind the first template a test
        // makes.
        m_Templates.push_back(pDef);
        return Keep(dynamic_cast<OvSgLightTemplateNode*>(pDef->CreateInstance(0, "Tpl", pParent, 0)));
    }

    OvDefLightNode* m_pSource = nullptr;
    OvSgRenderNode* m_pRoom = nullptr;
    std::vector<OvDefLightTemplateNode*> m_Templates;
};

TEST_F(LightTemplateTest, TheChunkMakesADefinitionWithItsOwnExtFlagsAndTheChunksBaseFlags)
{
    OvImageWriter writer;
    OvPackHeader chunk = OvPackLightTemplateHeader("LampCopy", OvDefLightNode::s_Rtti.GetClassId(), "Lamp");
    // Of the bits 0x181 that the test expects the chunk to decide, this value sets 0x100 and
    // leaves 0x1 and 0x80 clear.
    chunk.m_uiBaseFlags = 0x40000100u;
    chunk.m_uiExtFlags = 0x1Fu | 0x4000u;
    writer.AddHeader(chunk);
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Copy.Epc", "Copy");
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
    OvDefLightTemplateHeader header;
    OvImageCheck check("Levels/Copy.Epc");
    // The record functions fill the header from the chunk's offset in the root block. They must
    // all succeed before CreateDefNode, which builds the definition from that header.
    for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(header.GetRtti()))
        ASSERT_TRUE(pfn(&header, read.m_Image.GetRootBlock(), read.m_Image.GetChunk(0).m_uiOffset, check))
            << check.GetMessage();
    header.SetNameText(read.m_Image.GetChunk(0).m_pcName);
    // Freshly constructed definitions supply the default flags, so the expectations below follow
    // the constructor instead of repeating its numbers.
    const uint32_t uiOwnFlags = OvDefLightTemplateNode().m_uiBaseFlags;
    const uint32_t uiOwnExt = OvDefLightTemplateNode().m_uiExtFlags;
    auto* pDef = dynamic_cast<OvDefLightTemplateNode*>(header.CreateDefNode());
    ASSERT_NE(pDef, nullptr);
    Keep(pDef)->AddRef();
    // The header is a local that ends with this test, while the kept definition may live longer,
    // so the link between them is cut here.
    pDef->SetChunkHeader(nullptr);
    EXPECT_STREQ(pDef->GetName(), "LampCopy");
    EXPECT_STREQ(pDef->m_TemplateNodeName.GetCString(), "Lamp");
    EXPECT_EQ(pDef->m_uiTemplateManagerTypeId, OvDefLightNode::s_Rtti.GetClassId());
    // Bits 0x1 and 0x80 must be clear even if the constructor sets them, 0x100 and 0x40000000 come
    // from the chunk, and the other bits stay as constructed.
    EXPECT_EQ(pDef->m_uiBaseFlags, (uiOwnFlags & ~0x181u) | 0x40000100u);
    EXPECT_EQ(pDef->m_uiExtFlags & 0x4000u, uiOwnExt & 0x4000u) << "ext flags are not the chunk's";
    // The test never adds the definition itself, so finding it by name shows that creating it from
    // the header also listed it.
    EXPECT_EQ(m_pLights->FindDefNodeByName("LampCopy"), pDef);
    OvNodeBase::Release(pDef);
}

TEST_F(LightTemplateTest, TheTemplateRegistersTheSourcesFirstInstanceWithTheNearestRenderNode)
{
    OvSgLightNode* pFirst = SourceInstance(m_pRoom);
    OvSgLightNode* pSecond = SourceInstance(m_pRoom);
    ASSERT_STREQ(pFirst->GetName(), "Lamp:0");
    ASSERT_STREQ(pSecond->GetName(), "Lamp:1");

    OvSgRenderNode* pHall = MakeNode<OvSgRenderNode>();
    // The transform node stands between the nested template and pHall, so registration has to
    // climb past it to reach a render node.
    OvSgTransformNode* pShelf = MakeNode<OvSgTransformNode>(pHall);
    OvSgLightTemplateNode* pDirect = MakeTemplate(pHall);
    OvSgLightTemplateNode* pNested = MakeTemplate(pShelf);
    EXPECT_STREQ(pDirect->m_TemplateNodeName.GetCString(), "Lamp:0");
    EXPECT_EQ(m_Templates[0]->m_pTemplateSource, m_pSource);

    pDirect->Update();
    pNested->Update();
    EXPECT_EQ(pDirect->GetTarget(), pFirst);
    EXPECT_EQ(pNested->GetTarget(), pFirst);
    EXPECT_EQ(pHall->m_Lights.GetCount(), 2u) << "once for each template";
    EXPECT_TRUE(Lists(pHall, pFirst));
    EXPECT_FALSE(Lists(pShelf, pFirst));

    // The light keeps its own registration.
    pFirst->Update();
    EXPECT_TRUE(Lists(m_pRoom, pFirst));
    EXPECT_TRUE(Lists(pHall, pFirst));
}

TEST_F(LightTemplateTest, ALightCreatedLaterIsFoundAndAMissingManagerLeavesTheTemplateInactive)
{
    // The source definition is already listed, so the template knows its target's name, but no
    // instance exists yet and the first Update registers nothing.
    OvSgLightTemplateNode* pEarly = MakeTemplate(m_pRoom);
    OvSgLightTemplateNode* pNoManager = MakeTemplate(m_pRoom, OvMakeClassId("NONE"));
    EXPECT_STREQ(pNoManager->m_TemplateNodeName.GetCString(), "");
    for (OvSgLightTemplateNode* p : {pEarly, pNoManager})
        p->Update();
    EXPECT_EQ(m_pRoom->m_Lights.GetCount(), 0u);

    // A node of another kind under the light's name is passed over (one of the
    // light manager's classes, so that it leaves the manager's list as it goes).
    OvSgLightTemplateNode* pImpostor = MakeNode<OvSgLightTemplateNode>();
    pImpostor->SetName("Lamp:0");
    m_pLights->AddSgNode(pImpostor);
    pEarly->Update();
    EXPECT_EQ(pEarly->GetTarget(), nullptr);
    EXPECT_EQ(m_pRoom->m_Lights.GetCount(), 0u);
    // Renaming frees "Lamp:0", so the next lookup can only meet the real light.
    pImpostor->SetName("Shelf");

    // The lamp has no parent and is never updated here, so the single entry expected in m_pRoom
    // can come only from pEarly.
    OvSgLightNode* pLamp = SourceInstance(nullptr);
    for (OvSgLightTemplateNode* p : {pEarly, pNoManager})
        p->Update();
    EXPECT_EQ(pEarly->GetTarget(), pLamp);
    EXPECT_EQ(pNoManager->GetTarget(), nullptr);
    EXPECT_EQ(m_pRoom->m_Lights.GetCount(), 1u);
}
