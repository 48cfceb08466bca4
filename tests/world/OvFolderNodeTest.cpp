// Folders: transform inheritance from the definition, no behaviour of their own,
// and the reset of a transform instance with local time back to 0.
#include <gtest/gtest.h>

#include "core/OvDefTransformNode.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "core/OvTestApplication.h"
#include "world/OvDefFolderNode.h"
#include "world/OvFolderManager.h"
#include "world/OvSgFolderNode.h"

namespace
{
// Keeps every definition and instance that Make creates, so tests can return early on a failed
// assertion and TearDown still cleans up.
class OvFolderNodeTest : public ::testing::Test
{
protected:
    // Runs before any fixture object exists, so the class numbering gets a local application in
    // place of m_App.
    static void SetUpTestSuite()
    {
        OvTestApplication app;
        OvTestBuildAndNumberClasses();
    }
    OvSgFolderNode* Make(uint32_t uiDefFlags)
    {
        auto* pDef = new OvDefFolderNode;
        pDef->AddRef();
        // Has to be set before CreateInstance, because the instance takes its inheritance from the
        // definition.
        pDef->m_uiOvDefTransformFlags = uiDefFlags;
        m_apDefs.push_back(pDef);
        auto* pFolder = dynamic_cast<OvSgFolderNode*>(pDef->CreateInstance(0, "Folder", nullptr, 0));
        m_apHeld.push_back(pFolder);
        return pFolder;
    }
    void TearDown() override
    {
        // Instances leave the tree and are released before their definitions; deferred work is
        // flushed last, while m_App still exists.
        for (OvNodeBase* p : m_apHeld)
        {
            if (auto* pSg = dynamic_cast<OvSgNode*>(p))
                pSg->RemoveFromTree(1, 0);
            OvNodeBase::Release(p);
        }
        for (OvNodeBase* p : m_apDefs)
            OvNodeBase::Release(p);
        m_App.FlushDeferred();
    }
    OvTestApplication m_App;
    std::vector<OvNodeBase*> m_apHeld;
    std::vector<OvNodeBase*> m_apDefs;
};
}  // namespace

TEST_F(OvFolderNodeTest, AFolderKeepsItsDefinitionsInheritanceAfterItsRuntimeDataIsCreated)
{
    // Covers both settings, so a CreateRuntimeData that forced inheritance either on or off would
    // fail one of the two rounds.
    for (uint32_t uiFlags : {0u, OV_DTF_INHERIT_TRANSFORM})
    {
        OvSgFolderNode* pFolder = Make(uiFlags);
        ASSERT_NE(pFolder, nullptr);
        const bool bInherits = (uiFlags & OV_DTF_INHERIT_TRANSFORM) != 0;
        EXPECT_EQ(pFolder->InheritsTransform(), bInherits);
        EXPECT_EQ(pFolder->CreateRuntimeData(), 1);
        EXPECT_EQ(pFolder->InheritsTransform(), bInherits);
    }
}

TEST_F(OvFolderNodeTest, AFoldersOwnRenderDebugDrawAndUpdateLeaveItsFlagsAlone)
{
    OvSgFolderNode* pFolder = Make(OV_DTF_INHERIT_TRANSFORM);
    ASSERT_NE(pFolder, nullptr);
    // Switched on before the flags are recorded, so DebugRender is called with debug rendering
    // active.
    pFolder->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    const uint32_t uiBase = pFolder->m_uiBaseFlags;
    const uint32_t uiExt = pFolder->m_uiExtFlags;
    pFolder->Render();
    pFolder->DebugRender();
    pFolder->Update();
    EXPECT_EQ(pFolder->m_uiBaseFlags, uiBase);
    EXPECT_EQ(pFolder->m_uiExtFlags, uiExt);
}

TEST_F(OvFolderNodeTest, AResetPutsLocalTimeToZeroAndTheFolderBackUnderItsParent)
{
    OvSgFolderNode* pParent = Make(OV_DTF_INHERIT_TRANSFORM);
    OvSgFolderNode* pFolder = Make(OV_DTF_INHERIT_TRANSFORM);
    OvSgFolderNode* pOther = Make(OV_DTF_INHERIT_TRANSFORM);
    ASSERT_TRUE(pParent && pFolder && pOther);
    pParent->AddChild(pFolder);
    // Records the state Reset returns to, so it must run while the folder is under pParent.
    pFolder->CaptureResetState();
    pFolder->LocalTime = 4.5f;
    // Holds the folder while it is between parents; the Release below balances it once pOther has
    // taken the folder.
    pFolder->AddRef();
    pFolder->RemoveFromTree(0, 1);
    pOther->AddChild(pFolder);
    OvNodeBase::Release(pFolder);
    // Has to move the folder from pOther back to pParent as well as clear the 4.5 in LocalTime.
    pFolder->Reset(nullptr);
    EXPECT_EQ(pFolder->LocalTime, 0.0f);
    EXPECT_EQ(pFolder->GetParent(), pParent);
}
