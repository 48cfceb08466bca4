// Material definitions: defaults and the attribute views of the state words,
// the saved XML form, the stage operations (key-modifier flags, alpha state,
// blend operations, reference counts), the key fill from stages and stream
// counts, duplication, the pooled reset and the per-frame preparation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "OvTextureTestFixture.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvDataTypeTable.h"
#include "core/OvMemoryFile.h"
#include "core/OvXmlDocument.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvWindowManagerBase.h"

namespace
{
// The pointer is converted to OvDummyBaseClass before its type is dropped. A base subobject can
// sit at another address than the whole material, and nothing can correct that once the pointer is
// a void*.
void* AsObject(OvDefMaterialNode* pMaterial)
{
    return static_cast<void*>(static_cast<OvDummyBaseClass*>(pMaterial));
}

// Looks the row up in the class's static attribute tree, so each caller gets the same shared
// OvAttribute for a name, whichever material it works on.
OvAttribute* Declared(const char* pcName)
{
    return OvDefMaterialNode::s_Rtti.m_RootAttribute.FindChild(pcName);
}

// The value of a bit view, as the editor reads it.
uint32_t ReadField(OvDefMaterialNode* pMaterial, const char* pcName)
{
    // The field is cut out of its 32-bit word with the row's bit index as shift and its count as
    // width. For BlendFunc in the default word, 0x849C65 >> 17 is 0x42, and the low five bits of
    // that give 2. The mask is built by shifting 1u, so the width has to stay below 32.
    OvAttribute* pAttribute = Declared(pcName);
    EXPECT_NE(pAttribute, nullptr) << pcName;
    // EXPECT_NE records the failure but lets the function run on, so a null row has to be turned
    // away here before it is used.
    if (!pAttribute)
        return 0;
    // The row is shared by all materials and m_pValue keeps whatever it was last bound to, so it
    // is bound again on each read.
    pAttribute->BindToObject(AsObject(pMaterial));
    const uint32_t uiWord = *static_cast<const uint32_t*>(pAttribute->m_pValue);
    const uint32_t uiWidth = uint32_t(pAttribute->m_iCount);
    return (uiWord >> pAttribute->m_iBitIndex) & ((1u << uiWidth) - 1u);
}

std::string ReadChoice(OvDefMaterialNode* pMaterial, const char* pcName)
{
    const uint32_t uiValue = ReadField(pMaterial, pcName);
    OvAttribute* pAttribute = Declared(pcName);
    // A stored value may exceed the list of names. Returning "?" makes the caller's comparison
    // fail with readable text instead of indexing past the list.
    if (int32_t(uiValue) >= pAttribute->m_EnumNames.GetCount())
        return "?";
    return pAttribute->m_EnumNames[int32_t(uiValue)].GetCString();
}

// Sets a choice by name through the attribute's converter.
void WriteChoice(OvDefMaterialNode* pMaterial, const char* pcName, const char* pcChoice)
{
    // A fatal assertion leaves only this helper. The calling test carries on, so its own checks
    // must still follow the call.
    OvAttribute* pAttribute = Declared(pcName);
    ASSERT_NE(pAttribute, nullptr);
    // Starts at -1 so that a name missing from the list is caught by the assertion below, before
    // the index is converted to unsigned and shifted.
    int32_t iIndex = -1;
    for (int32_t i = 0; i < pAttribute->m_EnumNames.GetCount(); ++i)
        if (pAttribute->m_EnumNames[i].IsEqualCString(pcChoice))
            iIndex = i;
    ASSERT_GE(iIndex, 0) << pcChoice;
    char acText[16];
    // The text is the choice already moved to its place in the word, not the bare index. Choice 7
    // of BlendFunc at bit 17 becomes "000e0000". Eight digits and the terminator fit easily in the
    // buffer.
    std::snprintf(acText, sizeof(acText), "%08x", uint32_t(iIndex) << pAttribute->m_iBitIndex);
    OvAttribute source;
    source.SetText(acText);
    // Storing goes through the same table of converters that parses attribute text, so the test
    // covers the masking done there and does not write the word itself.
    OvDataTypeTable::ParseAttributeValue(AsObject(pMaterial), *pAttribute, source);
}

// A window manager of our own while a test needs its target size.
class MaterialTestWindows : public OvWindowManagerBase
{
public:
    // The manager is a plain member of the fixture, not a heap object, and is flagged static to
    // match.
    MaterialTestWindows() { m_uiExtFlags |= Bnf_Static; }
};

// Swaps the global window manager for the fixture's own one during each test and puts the former
// one back afterwards, so a test can choose the target size without disturbing others.
class MaterialTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        OvWindowManagerBase::s_pInstance = &m_Windows;
    }
    void TearDown() override
    {
        // The base fixture is torn down while m_Windows is still the current manager. The saved
        // pointer goes back last, since m_Windows dies with the fixture and the static must not go
        // on pointing at it.
        TextureTest::TearDown();
        OvWindowManagerBase::s_pInstance = m_pSavedWindows;
    }
    MaterialTestWindows m_Windows;
    // Holds whatever was installed before the test, null included, and is restored unchanged.
    OvNodeBase* m_pSavedWindows = nullptr;

    // Takes a reference for the caller and passes the material on to Hold, so tests use the raw
    // pointer without releasing it. Without a name SetName is not called, which the duplication
    // test needs for its "NoName" case.
    OvDefMaterialNode* Material(const char* pcName = nullptr)
    {
        auto* pMaterial = new OvDefMaterialNode;
        pMaterial->AddRef();
        if (pcName)
            pMaterial->SetName(pcName);
        return Hold(pMaterial);
    }
    // The format word carries flag bits above the format itself, and the tests use these to drive
    // key modifiers and stage operations. The levels-and-frames word is separate and comes last in
    // Make, after the data pointer, which is null here.
    OvDefTextureNode* Texture(const char* pcName, uint32_t uiFormat, uint32_t uiLevelsAndFrames = 0,
                              uint32_t uiWidth = 4, uint32_t uiHeight = 4)
    {
        return Make(pcName, uiWidth, uiHeight, uiFormat, 1, nullptr, uiLevelsAndFrames);
    }
};
}  // namespace

TEST_F(MaterialTest, ANewMaterialHasTheDefaultStateWordsAndReadsThemByName)
{
    OvDefMaterialNode* pMaterial = Material();
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState, 0x849C65u);
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState1, 0x1Cu);
    EXPECT_EQ(pMaterial->m_Key.m_auiWords[0], 0x106u);
    EXPECT_EQ(pMaterial->m_uiParticleWord, 0x0280F000u);
    EXPECT_EQ(pMaterial->m_uiKeyModifiers, 0x60u);
    EXPECT_EQ(pMaterial->m_iFrameStamp, -1);
    EXPECT_EQ(pMaterial->ColourMul, OvfRGBA(1, 1, 1, 1));
    EXPECT_EQ(pMaterial->GlowColourMul, OvfRGBA(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(pMaterial->m_afLayeredTextureAlpha[7], 1.0f);
    EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_Constants[1], 64.0f);

    // These names come from the same words checked as raw numbers above, so a shifted bit index or
    // a reordered name list fails here even when the words are right.
    EXPECT_EQ(ReadChoice(pMaterial, "Cull"), "Anticlockwise");
    EXPECT_EQ(ReadChoice(pMaterial, "AlphaFunc"), "Greater");
    EXPECT_EQ(ReadChoice(pMaterial, "DepthFunc"), "LessEqual");
    EXPECT_EQ(ReadChoice(pMaterial, "BlendFunc"), "Over (SrcModDst)");
    EXPECT_EQ(ReadChoice(pMaterial, "FillMode"), "Poly");
    EXPECT_EQ(ReadChoice(pMaterial, "FresnelMode"), "Off");
    EXPECT_EQ(ReadChoice(pMaterial, "ParticleType"), "Off");
    struct Flag
    {
        const char* m_pcName;
        // Holds the whole field, not just on or off: Sb_EffectCode and StencilFunc span several
        // bits.
        uint32_t m_uiValue;
    };
    for (const Flag& flag : {Flag{"PreLit", 1}, Flag{"Depth", 1}, Flag{"DepthWrite", 1}, Flag{"AlphaBlend", 0},
                             Flag{"AlphaTest", 0}, Flag{"Stencil", 0}, Flag{"WriteMaskRed", 1},
                             Flag{"WriteMaskGreen", 1}, Flag{"WriteMaskBlue", 1}, Flag{"WriteMaskAlpha", 0},
                             Flag{"Glow", 0}, Flag{"Bloom", 0}, Flag{"Accumulate", 0}, Flag{"Sb_Custom", 0},
                             Flag{"Sb_EffectCode", 131}, Flag{"StencilFunc", 2}, Flag{"StencilOp", 0}})
        EXPECT_EQ(ReadField(pMaterial, flag.m_pcName), flag.m_uiValue) << flag.m_pcName;
}

TEST_F(MaterialTest, ResetMarksTheMaterialResetPending)
{
    OvDefMaterialNode* pMaterial = Material();
    // The bit is cleared first; otherwise the check after Reset would also pass if Reset did
    // nothing.
    pMaterial->m_uiBaseFlags &= ~OV_MATERIAL_RESET_PENDING;
    EXPECT_EQ(pMaterial->Reset(nullptr), 1);
    EXPECT_EQ(pMaterial->m_uiBaseFlags & OV_MATERIAL_RESET_PENDING, OV_MATERIAL_RESET_PENDING);
    EXPECT_EQ(pMaterial->CreateRuntimeData(), 1);
    EXPECT_EQ(pMaterial->GetNodeReference(), nullptr);
    // With no stages at all, asking for stage 0 has to give null and not index the empty array.
    EXPECT_EQ(pMaterial->GetStageTexture(0), nullptr);
}

TEST_F(MaterialTest, TheClassDeclaresSixtyRowsInOrder)
{
    const OvAttribute& root = OvDefMaterialNode::s_Rtti.m_RootAttribute;
    // A fatal check, because the fixed indexes below reach up to 59. Adding or moving a row shifts
    // them, so a change to the declarations must be followed here.
    ASSERT_EQ(root.GetChildCount(), 60);
    EXPECT_TRUE(root.GetChild(0)->IsNamed("m_BasicState_m_uiState"));
    EXPECT_TRUE(root.GetChild(20)->IsNamed("transparencyR"));
    EXPECT_EQ(root.GetChild(20)->GetKind(), 0x70007u);
    EXPECT_EQ(root.GetChild(20)->m_iCount, -1);
    EXPECT_TRUE(root.GetChild(41)->IsNamed("Sb_EffectCode"));
    EXPECT_TRUE(root.GetChild(50)->IsNamed("Texture Stages"));
    EXPECT_TRUE(root.GetChild(59)->IsNamed("LayeredTextureAlpha_7"));
    EXPECT_EQ(root.GetChild(59)->GetKind(), 0x307u);
    EXPECT_EQ(root.GetChild(18)->m_Type.m_uiReserved, 1u);   // marked
    const OvAttribute* pParticle = Declared("ParticleType");
    // The maximum is the highest value, not the number of choices: values 0 to 5 need the six
    // names checked next.
    EXPECT_EQ(pParticle->m_Type.m_Max, 5u);
    EXPECT_EQ(pParticle->m_EnumNames.GetCount(), 6);
    EXPECT_EQ(Declared("BlendFunc")->m_EnumNames[0], OvString("Invalid\t(Do Not Use)"));
}

TEST_F(MaterialTest, SettingBlendFuncThroughItsAttributeChangesOnlyItsBits)
{
    OvDefMaterialNode* pMaterial = Material();
    // All bits outside the five-bit field are ones and the field is zero, so a converter that
    // clears a neighbour or overwrites the whole word is caught.
    pMaterial->m_BasicState_m_uiState = 0xFFFFFFFFu & ~(0x1Fu << 17);
    const uint32_t uiBefore = pMaterial->m_BasicState_m_uiState;
    WriteChoice(pMaterial, "BlendFunc", "Mul (Multiply)");
    EXPECT_EQ((pMaterial->m_BasicState_m_uiState >> 17) & 0x1Fu, 7u);
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState & ~(0x1Fu << 17), uiBefore);

    OvDefMaterialNode* pDefault = Material();
    WriteChoice(pDefault, "BlendFunc", "Mul (Multiply)");
    // The mixed default word shows the opposite error, stray bits being set. Replacing 2 with 7 in
    // the field turns 0x849C65 into 0x8E9C65.
    EXPECT_EQ(pDefault->m_BasicState_m_uiState, (0x849C65u & ~(0x1Fu << 17)) | (7u << 17));
    EXPECT_EQ(ReadChoice(pDefault, "BlendFunc"), "Mul (Multiply)");
}

TEST_F(MaterialTest, TheXmlFormHoldsOnlyTheSavedRowsAndReadsBackEqual)
{
    OvDefMaterialNode* pMaterial = Material("Wall");
    // The values differ from the defaults, so none can pass by being left out of the file. The
    // floats are exact in binary, which keeps rounding in the text form out of the comparison.
    pMaterial->m_BasicState_m_uiState = 0x12345678u;
    pMaterial->m_BasicState_m_uiState1 = 0x00023F1Du;
    pMaterial->m_Key.m_auiWords[0] = 0x02000318u;
    pMaterial->ColourAdd = OvfRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    pMaterial->ColourMul = OvfRGBA(2.0f, 1.5f, 0.5f, 0.125f);
    pMaterial->GlowColourMul = OvfRGBA(3.0f, 3.0f, 3.0f, 1.0f);
    pMaterial->AccumulateColourAdd = OvfRGBA(0.5f, 0.0f, 0.0f, 0.0f);
    pMaterial->m_ConstantBlock.m_VsEffectAttribute[2] = 4.5f;
    pMaterial->m_ConstantBlock.m_PsEffectAttribute[0] = -1.25f;
    pMaterial->m_ConstantBlock.m_Constants[0] = 0.5f;
    pMaterial->m_ConstantBlock.m_Constants[1] = 32.0f;
    pMaterial->m_afLayeredTextureAlpha[3] = 0.375f;

    OvAttribute tree;
    tree.SetName("Node");
    pMaterial->WriteAttributes(&tree, 0);
    // Each class writes its rows under a section with its own name, so rows of the base classes do
    // not get into the set compared below.
    const OvAttribute* pSection = tree.FindChild("OvDefMaterialNode");
    ASSERT_NE(pSection, nullptr);
    std::set<std::string> names;
    for (int32_t i = 0; i < pSection->GetChildCount(); ++i)
        names.insert(pSection->GetChild(i)->m_Name.GetCString());
    // Only 23 of the 60 declared rows are saved. Views such as BlendFunc are left out because the
    // state word that holds them is written whole, and transparencyR and the stage rows are absent
    // as well. The set makes the comparison independent of order.
    std::set<std::string> expected = {"m_BasicState_m_uiState", "ShaderCodeState", "m_BasicState_m_uiState1",
                                      "ColourAdd_tag", "ColourMul_tag", "GlowColourMul",
                                      "GlowColourAdd", "BloomColourMul", "BloomColourAdd", "AccumulateColourMul",
                                      "AccumulateColourAdd", "m_VsEffectAttribute", "m_PsEffectAttribute",
                                      "m_fSpecularPower", "m_fSpecularMul"};
    for (int i = 0; i < 8; ++i)
        expected.insert("LayeredTextureAlpha_" + std::to_string(i));
    EXPECT_EQ(names, expected);

    OvMemoryFile file;
    ASSERT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
    // A second file is built from the text alone, so reading starts at its beginning and depends
    // on nothing left in the written file.
    OvMemoryFile readBack(file.Text());
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&readBack), 1);
    // The copy starts from the defaults, so a value that matches below must have come through the
    // XML.
    OvDefMaterialNode* pCopy = Material();
    pCopy->ReadAttributes(&document.GetRoot());
    EXPECT_EQ(pCopy->m_BasicState_m_uiState, 0x12345678u);
    EXPECT_EQ(pCopy->m_BasicState_m_uiState1, 0x00023F1Du);
    EXPECT_EQ(pCopy->m_Key.m_auiWords[0], 0x02000318u);
    EXPECT_EQ(pCopy->ColourAdd, pMaterial->ColourAdd);
    EXPECT_EQ(pCopy->ColourMul, pMaterial->ColourMul);
    EXPECT_EQ(pCopy->GlowColourMul, pMaterial->GlowColourMul);
    EXPECT_EQ(pCopy->AccumulateColourAdd, pMaterial->AccumulateColourAdd);
    EXPECT_FLOAT_EQ(pCopy->m_ConstantBlock.m_VsEffectAttribute[2], 4.5f);
    EXPECT_FLOAT_EQ(pCopy->m_ConstantBlock.m_PsEffectAttribute[0], -1.25f);
    EXPECT_FLOAT_EQ(pCopy->m_ConstantBlock.m_Constants[0], 0.5f);
    EXPECT_FLOAT_EQ(pCopy->m_ConstantBlock.m_Constants[1], 32.0f);
    EXPECT_FLOAT_EQ(pCopy->m_afLayeredTextureAlpha[3], 0.375f);
}

TEST_F(MaterialTest, ReplacingATextureTogglesOutItsFlagsEvenWhenAnotherStageHasThem)
{
    OvDefMaterialNode* pMaterial = Material();
    OvDefTextureNode* pFiltered = Texture("Filtered", 1 | 0x4000u);
    OvDefTextureNode* pAlsoFiltered = Texture("AlsoFiltered", 1 | 0x4000u);
    OvDefTextureNode* pPlain = Texture("Plain", 1);
    // Setting stage 0 on a material without stages creates that stage, so the AddStage that
    // follows yields stage 1.
    pMaterial->SetStageTexture(0, pFiltered);
    pMaterial->AddStage();
    pMaterial->SetStageTexture(1, pAlsoFiltered);
    EXPECT_TRUE(pMaterial->m_uiKeyModifiers & OV_KM_FORCE_FILTER);
    pMaterial->SetStageTexture(0, pPlain);
    // The modifiers are not worked out afresh from all stages. Taking the filtered texture off
    // stage 0 removes its flag, although stage 1 still holds a texture with the same one. Code
    // that reads the modifier cannot take it as the union of the stages.
    EXPECT_FALSE(pMaterial->m_uiKeyModifiers & OV_KM_FORCE_FILTER);
    EXPECT_EQ(pMaterial->GetStageTexture(0), pPlain);
    EXPECT_EQ(pMaterial->GetStageTexture(1), pAlsoFiltered);
}

TEST_F(MaterialTest, ACubeTextureOnStageTwoSetsItsModifierAndPutsThreeInWordSix)
{
    OvDefMaterialNode* pMaterial = Material();
    for (int i = 0; i < 3; ++i)
        pMaterial->AddStage();
    pMaterial->SetStageTexture(0, Texture("Flat", 1));
    pMaterial->SetStageTexture(2, Texture("Cube", 1 | 0x8000u));
    EXPECT_TRUE(pMaterial->m_uiKeyModifiers & OV_KM_CUBE_MAP);
    OvShaderKeyStreams streams;
    // At least one texture coordinate stream is needed, as the fill leaves the stage words empty
    // without it.
    streams.m_uiTexCoordStreams = 1;
    pMaterial->m_Key.m_auiWords[6] = 0x000A0000u;   // BRDFCode bits stay
    BuildShaderKeyFromStages(pMaterial->m_Key, streams, pMaterial->m_Stages);
    EXPECT_EQ((pMaterial->m_Key.m_auiWords[6] >> 4) & 3u, 3u);
    // Word six holds two bits per stage. Stage 0 with a flat texture gives 1, stage 1 without a
    // texture gives 0, and the cube on stage 2 gives 3 at bits 4 and 5, so the low part is 0x31.
    EXPECT_EQ(pMaterial->m_Key.m_auiWords[6], 0x000A0000u | 1u | (3u << 4));
}

TEST_F(MaterialTest, AlphaInTheLevelWordTurnsOnBlendAndTestUnlessModifierTwoIsSet)
{
    OvDefMaterialNode* pMaterial = Material();
    // The format word is plain here; the alpha mark is bit 18 of the levels word. Both state bits
    // are off in a new material, so SetTexture must have turned them on.
    pMaterial->SetTexture(Texture("Alpha", 1, 1u << 18));
    EXPECT_TRUE(pMaterial->m_BasicState_m_uiState & OV_MS_ALPHA_BLEND);
    EXPECT_TRUE(pMaterial->m_BasicState_m_uiState & OV_MS_ALPHA_TEST);

    OvDefMaterialNode* pNoAlpha = Material();
    // The alpha mark is the same as before, but bit 0x80000 of the format sets the no-alpha
    // modifier, and that one wins.
    pNoAlpha->SetTexture(Texture("NoAlpha", 1 | 0x80000u, 1u << 18));
    EXPECT_TRUE(pNoAlpha->m_uiKeyModifiers & OV_KM_NO_ALPHA);
    EXPECT_FALSE(pNoAlpha->m_BasicState_m_uiState & OV_MS_ALPHA_BLEND);
    EXPECT_FALSE(pNoAlpha->m_BasicState_m_uiState & OV_MS_ALPHA_TEST);
}

TEST_F(MaterialTest, AnEmptyStageTakesItsOperationFromTheFormatAndAnOperationIsKept)
{
    struct Row
    {
        uint32_t m_uiFormat;
        uint32_t m_uiOp;
    };
    int i = 0;
    // The last row has both format bits set and still gives 16, so 0x40000000 takes precedence
    // over 0x1000000.
    for (const Row& row : {Row{1, 1}, Row{1 | 0x1000000u, 10}, Row{1 | 0x40000000u, 16},
                           Row{1 | 0x1000000u | 0x40000000u, 16}})
    {
        // A new material for each row is essential: a stage that already has an operation keeps
        // it, so a reused one would report the first row's result.
        OvDefMaterialNode* pMaterial = Material();
        pMaterial->SetTexture(Texture(("T" + std::to_string(i++)).c_str(), row.m_uiFormat));
        EXPECT_EQ(pMaterial->m_Stages[0].GetOperation(), row.m_uiOp) << std::hex << row.m_uiFormat;
    }
    OvDefMaterialNode* pKept = Material();
    pKept->AddStage();
    // An operation chosen by hand survives: the format set next would give 10 on an empty stage,
    // but 13 stays.
    pKept->m_Stages[0].SetOperation(13);
    pKept->SetTexture(Texture("Normal", 1 | 0x1000000u));
    EXPECT_EQ(pKept->m_Stages[0].GetOperation(), 13u);
    pKept->SetTexture(nullptr);
    // Removing the texture also drops the operation, even one set by hand, so the stage counts as
    // empty again.
    EXPECT_EQ(pKept->m_Stages[0].GetOperation(), 0u);
}

TEST_F(MaterialTest, StageTextureReferencesBalance)
{
    OvDefTextureNode* pA = Texture("A", 1);
    OvDefTextureNode* pB = Texture("B", 1);
    // The fixture may hold references of its own, so the counts are compared with these starting
    // values and not with fixed numbers.
    const int32_t iA = pA->GetRefCount();
    const int32_t iB = pB->GetRefCount();
    {
        OvDefMaterialNode* pMaterial = Material();
        pMaterial->SetTexture(pA);
        EXPECT_EQ(pA->GetRefCount(), iA + 1);
        // Setting the texture that is already there must leave the count as it was, whichever way
        // the release and the new reference are ordered.
        pMaterial->SetTexture(pA);
        EXPECT_EQ(pA->GetRefCount(), iA + 1);
        pMaterial->SetTexture(pB);
        EXPECT_EQ(pA->GetRefCount(), iA);
        EXPECT_EQ(pB->GetRefCount(), iB + 1);
        OvDefMaterialNode* pCopy = Material();
        pMaterial->CopyTo(pCopy);
        // The copy shares the texture and takes its own reference to it, so either material can
        // let go without affecting the other.
        EXPECT_EQ(pB->GetRefCount(), iB + 2);
        pCopy->ResetMaterial();
        EXPECT_EQ(pB->GetRefCount(), iB + 1);
        EXPECT_EQ(pCopy->GetStageCount(), 0u);
        EXPECT_EQ(pCopy->m_Stages.GetCapacity(), 1u);   // the storage stays
        // ResetMaterial gave back the references but kept the array for reuse; this call frees the
        // array too. The pointers are raw, so the closing brace destroys nothing and the count
        // must drop through these calls.
        pMaterial->DeleteRuntimeData();
        EXPECT_EQ(pB->GetRefCount(), iB);
        EXPECT_EQ(pMaterial->m_Stages.GetCapacity(), 0u);
    }
    // Made without Material(), so the fixture does not hold it and the test can delete it itself.
    // This checks that the destructor releases the stage textures.
    OvDefMaterialNode* pDestroyed = new OvDefMaterialNode;
    pDestroyed->SetTexture(pA);
    EXPECT_EQ(pA->GetRefCount(), iA + 1);
    delete pDestroyed;
    EXPECT_EQ(pA->GetRefCount(), iA);
}

TEST_F(MaterialTest, ANinthStageIsRefused)
{
    OvDefMaterialNode* pMaterial = Material("Eight");
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(pMaterial->AddStage(), int32_t(i));
    // AddStage returns the index of the new stage, 0 to 7 above, and -1 once eight exist. Callers
    // must check it before using it as an index.
    EXPECT_EQ(pMaterial->AddStage(), -1);
    EXPECT_EQ(pMaterial->GetStageCount(), 8u);
    pMaterial->SetStageTexture(8, Texture("Past", 1));   // not a stage: ignored
    EXPECT_EQ(pMaterial->GetStageCount(), 8u);
}

namespace
{
// One row for the key fill: the stage flags and stream counts that go in, then the words expected
// to come out.
struct KeyCase
{
    const char* m_pcName;
    // One flag word per stage. The rows show the operation in the low byte, a four-bit value from
    // bit 8 that goes to word 3, and the UV set from bit 12 that goes through the unit map to word
    // 4.
    std::vector<uint32_t> m_StageFlags;
    uint32_t m_uiTexCoords;
    uint32_t m_uiPositions;
    uint32_t m_uiMorphCount;
    uint32_t m_uiEntryFlags;
    uint32_t m_auiWords[4];   // words 1-4
    uint32_t m_uiWord6Low;
    uint32_t m_uiWord7;
    uint32_t m_uiWord0Bits;   // bits 20-21
};
}  // namespace

TEST_F(MaterialTest, TheKeyFillWritesStagesAndStreamCounts)
{
    // In "two stages" the operations 1 and 3 pack into word 1 as 0x0301. Stage 1's value 2 at bit
    // 8 lands in the second nibble of word 3, giving 0x20. Stage 0 uses UV set 1, which the map
    // sends to stream 2, giving 2 in word 4. With five stages the fifth operation spills into word
    // 2, and the UV sets 1 to 5 become 2, 2, 3, 4, 5. Only the last stage's operation sets a bit
    // in word 0: 13 sets bit 20 and 12 sets bit 21.
    const KeyCase cases[] = {
        {"two stages", {0x1001u, 0x0203u}, 2, 1, 0, 0, {0x0301u, 0, 0x20u, 0x2u}, 0, 0x2001u, 0},
        {"no texture coordinates", {0x1001u, 0x0203u}, 0, 1, 0, 0, {0, 0, 0, 0}, 0, 0x0001u, 0},
        {"operation 12 then 1", {12u, 1u}, 1, 1, 0, 0, {0x010Cu, 0, 0, 0}, 0, 0x1001u, 0},
        {"last operation 13", {1u, 13u}, 1, 1, 0, 0, {0x0D01u, 0, 0, 0}, 0, 0x1001u, 1u << 20},
        {"last operation 12", {1u, 12u}, 1, 1, 0, 0, {0x0C01u, 0, 0, 0}, 0, 0x1001u, 1u << 21},
        {"five stages", {0x1001u, 0x2002u, 0x3003u, 0x4004u, 0x5005u}, 1, 1, 0, 0, {0x04030201u, 0x05u, 0, 0x54322u}, 0, 0x1001u, 0},
        {"morph on three positions", {1u}, 1, 3, 0x102u, 0x7u << 5, {0x01u, 0, 0, 0}, 0, 0x71001u, 0},
        {"morph count ignored on one position", {1u}, 1, 1, 0, 0x7u << 5, {0x01u, 0, 0, 0}, 0, 0x1001u, 0},
    };
    for (const KeyCase& c : cases)
    {
        OvMaterialStageArray stages;
        for (uint32_t uiFlags : c.m_StageFlags)
            stages[stages.Append()].m_uiFlags = uiFlags;
        OvShaderKeyStreams streams;
        // In word 7 this count appears from bit 12, so two streams and one position stream give
        // 0x2001.
        streams.m_uiTexCoordStreams = c.m_uiTexCoords;
        streams.m_uiPositionStreams = c.m_uiPositions;
        streams.m_uiMorphChannelCount = c.m_uiMorphCount;
        // The three flags from bit 5 reach word 7 from bit 16 in the row with three position
        // streams, hence 0x71001. With a single position stream the same flags leave no trace.
        streams.m_uiEntryFlags = c.m_uiEntryFlags;
        streams.m_aucUnitMap[1] = 2;   // UV set 1 is carried by stream 2
        OvShaderKey key;
        // Starting from all ones shows which bits the fill really clears and which it leaves
        // alone; zeros would hide both.
        for (uint32_t& rWord : key.m_auiWords)
            rWord = 0xFFFFFFFFu;
        // The two bits compared for word 0 start clear, so a one found there afterwards was set by
        // the fill.
        key.m_auiWords[0] &= ~(3u << 20);
        // Only the top four bits start set here, and they must come through unchanged beside the
        // stream counts.
        key.m_auiWords[7] = 0xF0000000u;
        BuildShaderKeyFromStages(key, streams, stages);
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(key.m_auiWords[w + 1], c.m_auiWords[w]) << c.m_pcName << " word " << (w + 1);
        // The stages have no textures here, so the low half must be cleared to zero, while the
        // upper half keeps its ones.
        EXPECT_EQ(key.m_auiWords[6] & 0xFFFFu, c.m_uiWord6Low) << c.m_pcName;
        EXPECT_EQ(key.m_auiWords[6] >> 16, 0xFFFFu) << c.m_pcName;
        EXPECT_EQ(key.m_auiWords[7], 0xF0000000u | c.m_uiWord7) << c.m_pcName;
        EXPECT_EQ(key.m_auiWords[0] & (3u << 20), c.m_uiWord0Bits) << c.m_pcName;
        EXPECT_EQ(key.m_auiWords[5], 0xFFFFFFFFu) << c.m_pcName;
    }
}

TEST_F(MaterialTest, DuplicationNamesTheCopyAndCopiesOnlyWhatItShould)
{
    OvDefMaterialNode* pWall = Material("Wall");
    pWall->SetTag("Stone");
    pWall->m_Key.m_auiWords[3] = 0x33u;
    pWall->m_Key.m_auiWords[7] = 0x77u;
    pWall->m_BasicState_m_uiState = 0x11u;
    pWall->ColourMul = OvfRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    pWall->m_uiParticleWord = 0x1234u;
    pWall->m_uiChunkWord = 0x5678u;
    pWall->m_fParallaxScale = 0.5f;
    pWall->m_ConstantBlock.m_Parallax[1] = 0.25f;
    pWall->m_ConstantBlock.m_VertexRanges.m_uiCount = 3;
    pWall->transparencyR = 0.75f;
    pWall->GlowColourAdd = OvfRGBA(9, 9, 9, 9);
    pWall->m_afLayeredTextureAlpha[0] = 0.25f;
    pWall->m_iFrameStamp = 42;
    // A made-up non-null value, good only for comparison and never to be followed. It proves that
    // the copy does not inherit the cached shader.
    pWall->m_pCachedShader = reinterpret_cast<OvShader*>(pWall);
    pWall->m_FragmentUserData.emplace_back(24, OvVector4(1, 2, 3, 4), OvVector4(5, 6, 7, 8));
    pWall->SetTexture(Texture("Bricks", 1));
    // Set after SetTexture, which can alter the modifiers itself, so the source holds exactly 0x2
    // when it is copied.
    pWall->m_uiKeyModifiers = 0x2u;

    OvDefMaterialNode* pCopy = Material();
    pWall->CopyTo(pCopy);
    EXPECT_STREQ(pCopy->GetName(), "Wall_duplicate");
    EXPECT_STREQ(pCopy->GetTag(), "Stone");
    EXPECT_EQ(pCopy->m_Key, pWall->m_Key);
    EXPECT_EQ(pCopy->m_BasicState_m_uiState, 0x11u);
    EXPECT_EQ(pCopy->ColourMul, pWall->ColourMul);
    EXPECT_EQ(pCopy->m_uiParticleWord, 0x1234u);
    EXPECT_EQ(pCopy->m_uiChunkWord, 0x5678u);
    EXPECT_FLOAT_EQ(pCopy->m_fParallaxScale, 0.5f);
    EXPECT_FLOAT_EQ(pCopy->m_ConstantBlock.m_Parallax[1], 0.25f);
    EXPECT_EQ(pCopy->m_ConstantBlock.m_VertexRanges.m_uiCount, 3u);
    // The copy does not mirror this word: the source has only 0x2, but the default bits 0x60 are
    // present as well, giving 0x62.
    EXPECT_EQ(pCopy->m_uiKeyModifiers, 0x2u | 0x60u);
    ASSERT_EQ(pCopy->GetStageCount(), 1u);
    EXPECT_EQ(pCopy->m_Stages.GetCapacity(), 1u);
    EXPECT_EQ(pCopy->GetStageTexture(0), pWall->GetStageTexture(0));
    ASSERT_EQ(pCopy->m_FragmentUserData.size(), 1u);
    EXPECT_EQ(pCopy->m_FragmentUserData[0].m_uiRegister, 24u);
    // The first of the two vectors passed to the constructor is the update value, so x is 1 and
    // not 5.
    EXPECT_FLOAT_EQ(pCopy->m_FragmentUserData[0].GetUpdateValue().x, 1.0f);
    // Not copied.
    EXPECT_EQ(pCopy->m_pCachedShader, nullptr);
    // The source held 0.75 here, and other values in the fields below; the copy shows those of a
    // new material. A field added to the class needs a decision about which of the two groups it
    // joins.
    EXPECT_FLOAT_EQ(pCopy->transparencyR, 0.0f);
    EXPECT_EQ(pCopy->GlowColourAdd, OvfRGBA(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(pCopy->m_afLayeredTextureAlpha[0], 1.0f);
    EXPECT_EQ(pCopy->m_iFrameStamp, -1);

    // The suffix is added without looking for an earlier one, so names grow with each generation
    // of copies.
    OvDefMaterialNode* pTwice = Material();
    pCopy->CopyTo(pTwice);
    EXPECT_STREQ(pTwice->GetName(), "Wall_duplicate_duplicate");
    OvDefMaterialNode* pUnnamed = Material();
    OvDefMaterialNode* pFromUnnamed = Material();
    pUnnamed->CopyTo(pFromUnnamed);
    EXPECT_STREQ(pFromUnnamed->GetName(), "NoName_duplicate");
    EXPECT_STREQ(pFromUnnamed->GetTag(), "NoTag");
    pWall->CopyTo(nullptr);   // nothing
}

TEST_F(MaterialTest, ACopyKeepsItsOwnLifeStateAndPoolFlags)
{
    OvDefMaterialNode* pSource = Material("Loaded");
    // Each flag word gets one bit that must stay behind and one ordinary bit that must cross over,
    // which shows that the words are merged under a mask and not simply assigned.
    pSource->m_uiBaseFlags |= Bnf_FromFile | 0x4u;
    pSource->m_uiExtFlags |= Bnf_Managed | 0x100u;
    OvDefMaterialNode* pCopy = Material();
    pCopy->m_uiBaseFlags |= 0x10u;
    pSource->CopyTo(pCopy);
    EXPECT_EQ(pCopy->m_uiBaseFlags & Bnf_FromFile, 0u);
    // This bit was set on the target before the copy, so CopyTo must add to the target's flags and
    // not replace them.
    EXPECT_EQ(pCopy->m_uiBaseFlags & 0x10u, 0x10u);
    EXPECT_EQ(pCopy->m_uiBaseFlags & 0x4u, 0x4u);
    EXPECT_EQ(pCopy->m_uiExtFlags & Bnf_Managed, 0u);
    EXPECT_EQ(pCopy->m_uiExtFlags & 0x100u, 0x100u);
    EXPECT_STREQ(pCopy->GetName(), "Loaded_duplicate");
    // The source was never loaded from a file or managed. The flags set by hand come off again
    // before the fixture lets go of it.
    pSource->m_uiBaseFlags &= ~Bnf_FromFile;
    pSource->m_uiExtFlags &= ~Bnf_Managed;
}

TEST_F(MaterialTest, ResetMaterialRestoresThePooledDefaults)
{
    OvDefMaterialNode* pMaterial = Material();
    for (uint32_t& rWord : pMaterial->m_Key.m_auiWords)
        rWord = 0xABCDu;
    pMaterial->m_BasicState_m_uiState = 1;
    pMaterial->m_BasicState_m_uiState1 = 2;
    pMaterial->ColourAdd = OvfRGBA(1, 2, 3, 4);
    pMaterial->m_uiKeyModifiers = 0;
    pMaterial->GlowColourMul = OvfRGBA(5, 5, 5, 5);
    pMaterial->m_uiParticleWord = 3;
    pMaterial->SetTexture(Texture("T", 1));
    pMaterial->ResetMaterial();
    // The pooled state is not that of a new material: word 0 goes to zero here, where a new one
    // has 0x106, and word 7 is left as it was.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pMaterial->m_Key.m_auiWords[i], 0u) << i;
    EXPECT_EQ(pMaterial->m_Key.m_auiWords[7], 0xABCDu);
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState, 0x849C65u);
    EXPECT_EQ(pMaterial->m_BasicState_m_uiState1, 0x1Cu);
    EXPECT_EQ(pMaterial->ColourMul, OvfRGBA(1, 1, 1, 1));
    EXPECT_EQ(pMaterial->ColourAdd, OvfRGBA(0, 0, 0, 0));
    EXPECT_EQ(pMaterial->m_uiKeyModifiers, 0x60u);
    EXPECT_EQ(pMaterial->GetStageCount(), 0u);
    // The glow colour and the particle word survive the reset, so whoever reuses a pooled material
    // has to set them itself.
    EXPECT_EQ(pMaterial->GlowColourMul, OvfRGBA(5, 5, 5, 5));
    EXPECT_EQ(pMaterial->m_uiParticleWord, 3u);
}

TEST_F(MaterialTest, PrepareForRenderMapsTransparencyOncePerFrameAndTheAspectEveryCall)
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    ASSERT_NE(pWindows, nullptr);
    OvDefMaterialNode* pMaterial = Material();
    float fValue = 0.25f;
    OvAttributeChunk* pChunk = OvCreateAttributeChunk("transparencyR", 7, &fValue, sizeof(fValue));
    pMaterial->m_pAttributeChunks = pChunk;
    // Both members refer to the same chunk, so changing its data in place later on is enough to
    // change what the preparation reads.
    pMaterial->m_pTransparencyChunk = pChunk;

    m_pClock->m_uiFrameCount = 10;
    pWindows->m_uiCurrentTargetWidth = 1280;
    pWindows->m_uiCurrentTargetHeight = 720;
    EXPECT_EQ(pMaterial->PrepareForRender(nullptr), 1);
    EXPECT_EQ(pMaterial->m_iFrameStamp, 10);
    // Transparency is turned into opacity: 1 - 0.25 = 0.75. The stamp of a new material is -1, so
    // the first call counts as a new frame.
    EXPECT_FLOAT_EQ(pMaterial->ColourMul.a, 0.75f);
    EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_Constants[3], 1280.0f / 720.0f);

    float fLater = 0.5f;
    std::memcpy(pChunk->GetData(), &fLater, sizeof(fLater));
    pWindows->m_uiCurrentTargetWidth = 512;
    pWindows->m_uiCurrentTargetHeight = 512;
    pMaterial->PrepareForRender(nullptr);
    // The chunk already holds 0.5, but the stamp still equals the frame count, so the alpha is not
    // worked out again. The aspect ratio is not guarded by the stamp.
    EXPECT_FLOAT_EQ(pMaterial->ColourMul.a, 0.75f);                    // same frame
    EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_Constants[3], 1.0f);   // every call
    m_pClock->m_uiFrameCount = 11;
    pMaterial->PrepareForRender(nullptr);
    // The alpha is replaced, not multiplied into the previous one: 1 - 0.5 gives 0.5, while
    // accumulating would have given 0.375.
    EXPECT_FLOAT_EQ(pMaterial->ColourMul.a, 0.5f);
    pWindows->m_uiCurrentTargetHeight = 0;   // no target yet: the ratio stays
    pMaterial->PrepareForRender(nullptr);
    EXPECT_FLOAT_EQ(pMaterial->m_ConstantBlock.m_Constants[3], 1.0f);
}
