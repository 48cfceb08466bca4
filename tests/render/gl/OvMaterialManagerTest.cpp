// The material manager: the exact built-in table, finding built-ins by name, the
// pool of temporary materials over frames, material time, InvalidateShaders and
// duplication through the manager.
#include <gtest/gtest.h>

#include "OvTextureTestFixture.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShaderManagerBase.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderManager.h"
#include "render/OvDisplayListStandIns.h"
#include "render/OvEntityStandIns.h"

namespace
{
// Exercises the material manager as the base fixture opens it: its built-in materials, its pool,
// its clock-driven time and the links it gives to the shader manager, the entity code and the
// display lists. The tests compare nodes by pointer, reached by name through Find or by number
// through GetBuiltIn. They share global state such as the bound shader, the accessor and the glow
// material pointers. The two tests that take part of the manager down, with Close or
// DeleteMaterials, therefore build it up again before they end.
class MaterialManagerTest : public OpenMaterialsTest
{
protected:
    // The lookup hands back a reference, which is dropped at once so that reference counts checked
    // later are not disturbed. The returned pointer is therefore borrowed: it stays good only
    // while something else, such as the manager for its built-ins, holds the material.
    OvDefMaterialNode* Find(const char* pcName)
    {
        OvDefNode* pDef = m_pMaterials->FindDefNodeByName(pcName);
        OvNodeBase::Release(pDef);
        return dynamic_cast<OvDefMaterialNode*>(pDef);
    }
};

// The expected values of one built-in material. A row's position in the table is its number in
// OvBuiltInMaterial.
struct BuiltIn
{
    const char* m_pcName;
    uint32_t m_uiState;
    uint32_t m_uiState1;
    uint32_t m_uiKey0;
    int m_iStage;             // 0 none, 1 null white, 2 empty
    // Bit 17 of key word 5.
    bool m_bPassBit;
    // Whether the material carries the one fragment constant that the shadow map materials need.
    bool m_bShadowConstant;
    // The low four bits of the particle word.
    uint32_t m_uiParticleType;
    OvfRGBA m_ColourAdd;
};
}  // namespace

TEST_F(MaterialManagerTest, TheBuiltInMaterialsAreExact)
{
    // The order must follow the OvBuiltInMaterial values, because the loop turns the row index
    // into that type. Adding a built-in in the middle means inserting its row at the same place.
    const BuiltIn table[] = {
        {"Ov_Material_Debug_NoTex3D", 0x849C7Du, 0x1Cu, 0x102u, 0, false, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_Debug_3D", 0x849C7Du, 0x1Cu, 0x106u, 1, false, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_Default_Lit_3D", 0x849C79u, 0x1Cu, 0x306u, 1, false, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_ZPrePass", 0x829F65u, 0x1Cu, 0x112u, 1, true, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_PortalPunch", 0x83DFC4u, 0x8000u, 0x106u, 1, true, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_PortalSeal", 0x82BFE4u, 0x0u, 0x116u, 1, true, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_DofPass", 0x82BF5Du, 0x1Cu, 0x112u, 1, false, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_ToShadowMap", 0x829F7Du, 0x1Cu, 0x114u, 1, false, true, 0, {0, 0, 0, 0}},
        {"Ov_Material_ParticleToShadowMap", 0x829F7Cu, 0x1Cu, 0x114u, 1, false, true, 1, {0, 0, 0, 0}},
        {"Ov_Material_OvROS_Tex2D", 0x84BF5Du, 0x1Cu, 0x108u, 2, false, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_Tex2D", 0x849E7Du, 0x1Cu, 0x108u, 2, false, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_OvROS_Tex3D", 0x849C7Du, 0x1Cu, 0x106u, 2, false, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_Glow_Add", 0x849F7Cu, 0x1Cu, 0x118u, 1, false, false, 0, {0, 0, 0, 0}},
        {"Ov_Material_Glow_Sub", 0x8A9F7Cu, 0x1Cu, 0x118u, 1, false, false, 0, {10, 10, 10, 0}},
    };
    OvDefTextureNode* pWhite = m_pManager->GetNullWhite();
    for (uint32_t i = 0; i < std::size(table); ++i)
    {
        const BuiltIn& row = table[i];
        OvDefMaterialNode* pMaterial = m_pMaterials->GetBuiltIn(OvBuiltInMaterial(i));
        ASSERT_NE(pMaterial, nullptr) << row.m_pcName;
        EXPECT_STREQ(pMaterial->GetName(), row.m_pcName);
        // Lookup by name must give the very node that the number gives, which shows that the
        // built-in is listed and not merely stored.
        EXPECT_EQ(Find(row.m_pcName), pMaterial) << row.m_pcName;
        EXPECT_EQ(pMaterial->m_BasicState_m_uiState, row.m_uiState) << row.m_pcName;
        EXPECT_EQ(pMaterial->m_BasicState_m_uiState1, row.m_uiState1) << row.m_pcName;
        EXPECT_EQ(pMaterial->m_Key.m_auiWords[0], row.m_uiKey0) << row.m_pcName;
        // Only bit 17 is compared, so other bits of this word may change without failing here.
        EXPECT_EQ(pMaterial->m_Key.m_auiWords[5] & (1u << 17), row.m_bPassBit ? (1u << 17) : 0u) << row.m_pcName;
        EXPECT_EQ(pMaterial->m_uiParticleWord & 0xFu, row.m_uiParticleType) << row.m_pcName;
        EXPECT_EQ(pMaterial->ColourMul, OvfRGBA(1, 1, 1, 1)) << row.m_pcName;
        EXPECT_EQ(pMaterial->ColourAdd, row.m_ColourAdd) << row.m_pcName;
        switch (row.m_iStage)
        {
        // No stage at all differs from the default case below, where a stage exists but has
        // neither texture nor operation and waits for a texture to be set.
        case 0:
            EXPECT_EQ(pMaterial->GetStageCount(), 0u) << row.m_pcName;
            break;
        case 1:
            ASSERT_EQ(pMaterial->GetStageCount(), 1u) << row.m_pcName;
            EXPECT_EQ(pMaterial->GetStageTexture(0), pWhite) << row.m_pcName;
            EXPECT_EQ(pMaterial->m_Stages[0].GetOperation(), 1u) << row.m_pcName;
            break;
        default:
            ASSERT_EQ(pMaterial->GetStageCount(), 1u) << row.m_pcName;
            EXPECT_EQ(pMaterial->GetStageTexture(0), nullptr) << row.m_pcName;
            EXPECT_EQ(pMaterial->m_Stages[0].GetOperation(), 0u) << row.m_pcName;
            break;
        }
        if (row.m_bShadowConstant)
        {
            // The constant goes to register 24. Its update value already holds ones while the
            // render value still reads zero, so setting the constant does not by itself reach the
            // side that rendering reads.
            ASSERT_EQ(pMaterial->m_FragmentUserData.size(), 1u) << row.m_pcName;
            const OvMaterialUserData& rConstant = pMaterial->m_FragmentUserData[0];
            EXPECT_EQ(rConstant.m_uiRegister, 24u);
            EXPECT_FLOAT_EQ(rConstant.GetUpdateValue().w, 1.0f);
            EXPECT_FLOAT_EQ(rConstant.GetUpdateValue().x, 1.0f);
            EXPECT_FLOAT_EQ(rConstant.GetRenderValue().x, 0.0f);
            EXPECT_FLOAT_EQ(rConstant.GetRenderValue().w, 0.0f);
        }
        else
        {
            EXPECT_TRUE(pMaterial->m_FragmentUserData.empty()) << row.m_pcName;
        }
    }
    // DofPass: DepthFunc "Always"; the particle shadow material keeps "LessEqual".
    EXPECT_EQ(m_pMaterials->GetBuiltIn(OV_MATERIAL_DOF_PASS)->GetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3), 7u);
    // The field is three bits wide. DofPass has 0x82BF5D with bits 11 to 13 set, giving 7, while
    // the particle shadow material has 0x829F7C without bit 13, giving 3.
    EXPECT_EQ(m_pMaterials->GetBuiltIn(OV_MATERIAL_PARTICLE_TO_SHADOW_MAP)->GetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3),
              3u);
    EXPECT_EQ(m_pMaterials->GetDefaultMaterial(), Find("Ov_Material_Debug_3D"));
    // Find has already dropped its own reference, so both counted references are held elsewhere.
    EXPECT_EQ(m_pMaterials->GetDefaultMaterial()->GetRefCount(), 2);
}

// Takes a material in frame 10, changes it and runs the end-of-frame step for frames 10, 11 and
// 12. It must stay out of the free list until the last of these steps and come back with its
// defaults restored.
TEST_F(MaterialManagerTest, APooledMaterialComesBackAfterTheEndOfFrameStepTwoFramesLater)
{
    m_pClock->m_uiFrameCount = 10;
    OvDefMaterialNode* pPooled = m_pMaterials->TakePooledMaterial();
    ASSERT_NE(pPooled, nullptr);
    EXPECT_EQ(pPooled->m_uiBaseFlags & 0x10u, 0x10u);
    EXPECT_EQ(pPooled->m_Key.m_auiWords[0], 0u);   // the pooled defaults
    // The key, state and stage are changed so that the checks after the loop can tell a reset
    // material from one merely put back.
    pPooled->m_Key.m_auiWords[0] = 0x106u;
    pPooled->m_BasicState_m_uiState = 0x1234u;
    pPooled->SetTexture(m_pManager->GetNullWhite());
    for (uint32_t uiFrame = 10; uiFrame <= 12; ++uiFrame)
    {
        // Checked before the step of each frame, so the last check, at 12, shows that the step of
        // frame 11 has not yet returned it.
        EXPECT_NE(m_pMaterials->m_Pool.GetFreeHead(), pPooled) << "frame " << uiFrame;
        m_pClock->m_uiFrameCount = uiFrame;
        m_pMaterials->EndFrame();
    }
    EXPECT_EQ(m_pMaterials->m_Pool.GetFreeHead(), pPooled);
    // If these values survived, the next user of the pooled material would inherit them.
    EXPECT_EQ(pPooled->m_Key.m_auiWords[0], 0u);
    EXPECT_EQ(pPooled->m_BasicState_m_uiState, 0x849C65u);
    EXPECT_EQ(pPooled->GetStageCount(), 0u);
    // The free list hands out its head, so the material returned last is the next one taken.
    EXPECT_EQ(m_pMaterials->TakePooledMaterial(), pPooled);
}

// Each Update adds the frame time multiplied by the rate: 0.04 * 0.5 = 0.02. A frame time of zero,
// as from a paused clock, leaves the sum where it is.
TEST_F(MaterialManagerTest, MaterialTimeFollowsTheRateAndStopsWithThePausedClock)
{
    EXPECT_FLOAT_EQ(m_pMaterials->GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(m_pMaterials->GetTimeRate(), 1.0f);
    m_pMaterials->SetTimeRate(0.5f);
    m_pClock->m_fFrameTime = 0.04f;
    m_pMaterials->Update();
    EXPECT_FLOAT_EQ(m_pMaterials->GetTime(), 0.02f);
    m_pClock->m_fFrameTime = 0.0f;
    m_pMaterials->Update();
    EXPECT_FLOAT_EQ(m_pMaterials->GetTime(), 0.02f);
}

// Plants one shader in the places that may remember it: a listed material, a pooled one and the GL
// state. After the call no pointer to it may remain, because the shader manager has dropped its
// shaders and a kept pointer would dangle.
TEST_F(MaterialManagerTest, InvalidateShadersForgetsEveryShaderAndRestartsTheCache)
{
    OvShaderManagerBase* pShaders = m_pMaterials->GetShaderManager();
    ASSERT_EQ(pShaders, &OvGetShaderManager());
    OvDefMaterialNode* pListed = m_pMaterials->GetBuiltIn(OV_MATERIAL_ZPREPASS);
    OvShader* pShader = pShaders->FindOrCreateShader(nullptr, pListed->m_Key, nullptr);
    ASSERT_NE(pShader, nullptr);
    pListed->m_pCachedShader = pShader;
    // Pooled materials are reached separately from the listed built-ins, so one of each kind is
    // needed to show that both are covered.
    OvDefMaterialNode* pPooled = m_pMaterials->TakePooledMaterial();
    pPooled->m_pCachedShader = pShader;
    OvGetGLMaterialState().m_pBoundShader = pShader;
    // A second shader, so that an empty cache afterwards means more than one entry was removed.
    pShaders->FindOrCreateShader(nullptr, m_pMaterials->GetBuiltIn(OV_MATERIAL_GLOW_ADD)->m_Key, nullptr);

    m_pMaterials->InvalidateShaders();
    EXPECT_EQ(pListed->m_pCachedShader, nullptr);
    EXPECT_EQ(pPooled->m_pCachedShader, nullptr);
    EXPECT_EQ(pListed->m_uiExtFlags & 0x80000000u, 0x80000000u);
    // This material had no shader cached by the test and is flagged all the same, so the mark does
    // not depend on a cached pointer.
    EXPECT_EQ(m_pMaterials->GetBuiltIn(OV_MATERIAL_TEX2D)->m_uiExtFlags & 0x80000000u, 0x80000000u);
    EXPECT_EQ(pShaders->GetShaderCount(), 0u);
    EXPECT_EQ(pShaders->m_uiSerial, 0u);
    // The cache is empty but ready: the table exists again, and the next shader can be made at
    // once.
    ASSERT_NE(pShaders->GetEffectiveTable(1), nullptr);
    EXPECT_EQ(OvGetGLMaterialState().m_pBoundShader, nullptr);
    EXPECT_EQ(OvGetGLMaterialState().m_uiStateA, 0u);
    OvShader* pAgain = pShaders->FindOrCreateShader(nullptr, pListed->m_Key, nullptr);
    // Numbering starts over, so serials from before the call cannot be compared with those after
    // it.
    EXPECT_EQ(pAgain->m_uiSerial, 0u);
}

// Duplicate makes a new node that can be found under the source's name with "_duplicate" added.
// CopyMaterial instead fills a material that exists already, with the source as its first
// argument.
TEST_F(MaterialManagerTest, DuplicateMakesAListedCopy)
{
    OvDefMaterialNode* pSource = m_pMaterials->GetBuiltIn(OV_MATERIAL_GLOW_SUB);
    OvDefMaterialNode* pCopy = pSource->Duplicate();
    ASSERT_NE(pCopy, nullptr);
    Hold(pCopy);
    EXPECT_STREQ(pCopy->GetName(), "Ov_Material_Glow_Sub_duplicate");
    EXPECT_EQ(Find("Ov_Material_Glow_Sub_duplicate"), pCopy);
    EXPECT_EQ(pCopy->ColourAdd, OvfRGBA(10, 10, 10, 0));
    EXPECT_EQ(pCopy->GetStageTexture(0), m_pManager->GetNullWhite());
    OvDefMaterialNode* pOther = m_pMaterials->CreateMaterial();
    Hold(pOther);
    m_pMaterials->CopyMaterial(pSource, pOther);
    EXPECT_EQ(pOther->m_BasicState_m_uiState, pSource->m_BasicState_m_uiState);
}

// Pins the class description: attribute names and their order, class ids, category, icon and the
// default switch values. Code that finds attributes by position relies on the order.
TEST_F(MaterialManagerTest, TheManagerDeclaresItsSwitchesAndOpensAtPriority949)
{
    const OvAttribute& root = OvMaterialManager::s_Rtti.m_RootAttribute;
    ASSERT_EQ(root.GetChildCount(), 4);
    const char* apcNames[] = {"m_uiEnableNormalMaps", "m_uiEnableGlossMaps", "m_uiShaderModel",
                              "m_uiAllowIHVShaderModel"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(root.GetChild(i)->IsNamed(apcNames[i])) << i;
        EXPECT_TRUE(root.GetChild(i)->HasFlag(ATTR_NOT_SAVED)) << i;
    }
    EXPECT_EQ(g_uiShaderModel, 3u);
    // The priority is stored with its sign turned: 949 is kept as -949.
    EXPECT_EQ(m_pMaterials->m_iPriority, -949);
    EXPECT_EQ(m_pMaterials->m_uiEnableNormalMaps, 1u);
    EXPECT_EQ(m_pMaterials->m_uiEnableGlossMaps, 1u);
    EXPECT_EQ(m_pMaterials->m_uiAllowIHVShaderModel, 0u);
    EXPECT_STREQ(OvMaterialManager::s_Rtti.m_pcCategory, "Gfx");
    EXPECT_STREQ(OvMaterialManager::s_Rtti.m_pcIcon, "Icons/OvMaterialNode.bmp");
    EXPECT_EQ(OvMaterialManager::s_Rtti.GetClassId(), OvMakeClassId("OVAT"));
    EXPECT_EQ(OvMaterialManagerBase::s_Rtti.GetClassId(), OvMakeClassId("OVAM"));
}

// The entity code knows materials through an accessor that the open manager supplies. It has to
// tell materials from other definitions, so the null white texture is used as the counterexample.
TEST_F(MaterialManagerTest, TheRenderSceneReadsMaterialsThroughTheOpenManager)
{
    const OvEntityMaterialAccess& rAccess = OvGetEntityMaterialAccess();
    OvDefMaterialNode* pMaterial = Find("Ov_Material_Glow_Add");
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_TRUE(rAccess.IsMaterial(pMaterial));
    EXPECT_FALSE(rAccess.IsMaterial(m_pManager->GetNullWhite()));
    // The accessor returns the address of the material's own word, not a copy, so a write through
    // it changes the material. For a texture it returns null, which callers have to check.
    EXPECT_EQ(rAccess.GetKeyModifierWord(pMaterial), &pMaterial->m_uiKeyModifiers);
    EXPECT_EQ(rAccess.GetKeyModifierWord(m_pManager->GetNullWhite()), nullptr);

    // Replaces only the low four bits of the word; the accessor must read back the 3 placed there.
    pMaterial->m_uiParticleWord = (pMaterial->m_uiParticleWord & ~0xFu) | 3u;
    EXPECT_EQ(rAccess.GetSortBits(pMaterial), 3u);

    const uint32_t uiBefore = pMaterial->m_uiKeyModifiers;
    OvMarkMaterialFeatureBits(pMaterial);
    // The override bits are added to those already set, and the flag for changed parameters is
    // raised along with them.
    EXPECT_EQ(pMaterial->m_uiKeyModifiers, uiBefore | OV_MATERIAL_RUNTIME_OVERRIDE_BITS);
    EXPECT_NE(pMaterial->m_uiExtFlags & OV_MATERIAL_EXT_PARAMETERS_CHANGED, 0u);

    // The reference taken at the start is used below for its address alone. The manager is opened
    // again afterwards, so that the fixture's teardown finds it in its usual state.
    m_pMaterials->Close();
    EXPECT_NE(&OvGetEntityMaterialAccess(), &rAccess) << "Close takes the accessor out";
    ASSERT_EQ(m_pMaterials->Open(), 1);
}

// The display lists' glow pass draws its queue with the two glow built-ins, which
// the manager hands over as it makes them and takes back as it lets them go.
TEST_F(MaterialManagerTest, TheGlowPassDrawsWithTheGlowBuiltInsWhileTheyLive)
{
    // A reference to the shared object, so the later checks see the manager's changes without
    // asking for it again.
    const OvDisplayListEffectsStandIn& rFx = OvGetDisplayListEffectsStandIn();
    ASSERT_NE(m_pMaterials->GetBuiltIn(OV_MATERIAL_GLOW_ADD), nullptr);
    EXPECT_EQ(rFx.m_pGlowAddMaterial, Find("Ov_Material_Glow_Add"));
    EXPECT_EQ(rFx.m_pGlowSubMaterial, Find("Ov_Material_Glow_Sub"));
    // The pointers must be cleared together with the materials, or the glow pass would go on to
    // use freed nodes.
    m_pMaterials->DeleteMaterials();
    EXPECT_EQ(rFx.m_pGlowAddMaterial, nullptr);
    EXPECT_EQ(rFx.m_pGlowSubMaterial, nullptr);
    // The built-ins are made anew, so the pointers are compared with what GetBuiltIn gives now and
    // not with addresses from before. This also restores the manager for teardown.
    ASSERT_EQ(m_pMaterials->CreateBuiltInMaterials(), 1);
    EXPECT_EQ(rFx.m_pGlowAddMaterial, m_pMaterials->GetBuiltIn(OV_MATERIAL_GLOW_ADD));
    EXPECT_EQ(rFx.m_pGlowSubMaterial, m_pMaterials->GetBuiltIn(OV_MATERIAL_GLOW_SUB));
}
