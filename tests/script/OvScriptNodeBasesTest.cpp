// The language-neutral script bases: a plain script definition compiles nothing
// and makes plain instances, which stay in the update traversal; the file name's
// XML attribute form uses '/'.
#include "script/OvDefScriptNode.h"

#include <gtest/gtest.h>

#include <string>

#include "OvScriptTestApp.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "script/OvScriptManager.h"
#include "script/OvSgScriptNode.h"

namespace
{
class ScriptNodeBasesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // TearDown gives back the reference obtained here, so the tests use m_pDef without
        // counting it.
        m_pDef = static_cast<OvDefScriptNode*>(
            OvScriptManager::Get()->CreateNode("script_base", &OvDefScriptNode::s_Rtti));
        ASSERT_NE(m_pDef, nullptr);
    }
    // Google Test runs TearDown even after a failed assertion in SetUp, so m_pDef can still be
    // null here.
    void TearDown() override { OvNodeBase::Release(m_pDef); }

    OvScriptTestApp m_App;
    OvDefScriptNode* m_pDef = nullptr;
};

TEST_F(ScriptNodeBasesTest, PlainDefinitionCompilesNothingAndMakesPlainInstances)
{
    // The state is 0 before any compile, and the calls below must answer 0 for real text as well
    // as for empty text, leaving no error behind.
    EXPECT_EQ(m_pDef->GetCompileState(), 0);
    EXPECT_EQ(m_pDef->CompileText("return 1"), 0);
    EXPECT_EQ(m_pDef->CompileText(""), 0);
    EXPECT_TRUE(m_pDef->GetErrorText().IsEmpty());

    OvSgNode* pInstance = m_pDef->CreateInstance(0, "script_instance", nullptr, 0);
    ASSERT_NE(pInstance, nullptr);
    // Comparing record addresses demands exactly this class; an instance of a derived script class
    // would fail.
    EXPECT_EQ(pInstance->GetRtti(), &OvSgScriptNode::s_Rtti);
    EXPECT_EQ(pInstance->GetDefinition(), m_pDef);
    EXPECT_EQ(pInstance->GetManager(), OvScriptManager::s_pInstance);
    OvNodeBase::Release(pInstance);
}

TEST_F(ScriptNodeBasesTest, InstancesStayInTheUpdateTraversal)
{
    OvSgNode* pInstance = m_pDef->CreateInstance(0, "script_instance", nullptr, 0);
    // This plain node is the control: it runs through the same three frames but is expected to end
    // with the flag set.
    OvSgNode* pPlain = new OvSgNode;
    pPlain->AddRef();
    m_App.m_SceneRoots = {pInstance, pPlain};
    for (int i = 0; i < 3; ++i)
        m_App.RunFrame();
    EXPECT_EQ(pInstance->m_uiExtFlags & Bnf_DisableUpdate, 0u);
    // The node base's update switches itself off, so the check above means something.
    EXPECT_NE(pPlain->m_uiExtFlags & Bnf_DisableUpdate, 0u);
    // The roots are emptied before the releases, so the list does not keep pointers to nodes that
    // may be gone.
    m_App.m_SceneRoots.clear();
    OvNodeBase::Release(pPlain);
    OvNodeBase::Release(pInstance);
}

TEST_F(ScriptNodeBasesTest, ScriptFilenameIsWrittenWithForwardSlashes)
{
    // The doubled backslashes are C++ escapes; the name set is Scripts\Act1\door.lua, and only its
    // written form becomes Scripts/Act1/door.lua.
    m_pDef->SetScriptFilename("Scripts\\Act1\\door.lua");
    OvAttribute tree;
    m_pDef->WriteAttributes(&tree, 0);
    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    EXPECT_NE(file.Text().find("ScriptFilename"), std::string::npos) << file.Text();
    EXPECT_NE(file.Text().find("Scripts/Act1/door.lua"), std::string::npos) << file.Text();
    EXPECT_EQ(file.Text().find('\\'), std::string::npos) << file.Text();
    // Writing must convert a copy: the definition still holds the name with its backslashes.
    EXPECT_STREQ(m_pDef->GetScriptFilename().GetCString(), "Scripts\\Act1\\door.lua");
}
}  // namespace
