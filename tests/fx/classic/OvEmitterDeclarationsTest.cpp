// What the emitter classes declare: their attributes in order with their kind
// words (the names and kinds the saved data and the editor rely on), the
// strategy texts, and the generic definition's ten "Add ... Particle Def"
// entries; then the death-trigger instance's attributes and those of the
// orientated and tracer types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvMenu.h"
#include "core/OvMessage.h"
#include "core/OvTestApplication.h"
#include "fx/classic/OvDef2DTracerParticleNode.h"
#include "fx/classic/OvDefOrientatedParticleNode.h"
#include "fx/classic/OvDefParticleEmitterExtendedNode.h"
#include "fx/classic/OvDefParticleEmitterRingNode.h"
#include "fx/classic/OvDefParticleEmitterSphereNode.h"
#include "fx/classic/OvDefTracerParticleNode.h"
#include "fx/classic/OvSg2DTracerParticleNode.h"
#include "fx/classic/OvSgOrientatedParticleNode.h"
#include "fx/classic/OvSgDeathTriggerParticleNode.h"
#include "fx/classic/OvSgParticleEmitterExtendedNode.h"
#include "fx/classic/OvSgParticleEmitterRingNode.h"
#include "fx/classic/OvSgParticleEmitterSphereNode.h"

namespace
{
// "name kind" of every attribute the record declares itself, in order.
std::vector<std::string> Declared(const OV_RTTI& rRecord)
{
    // Only direct children of the root are walked; anything nested below an attribute does not
    // appear in the result.
    std::vector<std::string> out;
    const OvAttribute& rRoot = rRecord.m_RootAttribute;
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
    {
        const OvAttribute* p = rRoot.GetChild(i);
        char acKind[16];
        // The mask drops the top byte of the kind word, so a difference there goes unnoticed. At
        // most a space, 0x, six digits and the closing zero are written, ten characters in all,
        // which fits the buffer.
        std::snprintf(acKind, sizeof(acKind), " %#x", p->m_Type.m_uiKind & 0xFFFFFFu);
        out.push_back(std::string(p->m_Name.GetCString()) + acKind);
    }
    return out;
}

// The classes are built and numbered once for the whole suite. The tests then only read the static
// records and objects of their own, so no state needs resetting between them.
class EmitterDeclarationsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
};
}  // namespace

TEST_F(EmitterDeclarationsTest, AttributesInDeclarationOrderWithTheirKinds)
{
    struct Case
    {
        const OV_RTTI* pRecord;
        std::vector<std::string> expected;
    };
    // Whole lists are compared, so a missing, extra, renamed or moved attribute fails the case. A
    // row holds only what its class adds: the sphere's begins at RadiusInner and does not repeat
    // the spawn attributes of the generic emitter.
    const Case aCases[] = {
        {&OvDefParticleEmitterNode::s_Rtti,
         {"ConstantSpawn 0x405", "SpawnRatePps 0x7", "SpawnStrategy 0x705", "NumSpawnings 0x6",
          "InitialSpawnDelay 0x7", "InitialSpawnDelayRandom 0x7", "SpawnDelay 0x7", "SpawnDelayRandom 0x7",
          "EmitterSpace 0x405", "MotionBackEmmit 0x405", "PosMin 0xf", "PosMax 0xf", "VelMin 0x7", "VelMax 0x7",
          "AddEmitterVelocity 0x405", "AddVelocityMult 0x7", "DirMin 0xf", "DirMax 0xf"}},
        {&OvSgParticleEmitterNode::s_Rtti,
         {"SpawnRateMultiplier 0x7", "SpawnVelocityMultiplier 0x7", "InternalTimePassed 0x50007"}},
        {&OvDefParticleEmitterSphereNode::s_Rtti,
         {"RadiusInner 0x7", "RadiusOutter 0x7", "VelocityFromOrigin 0x405", "SpiralMode 0x405", "LatMin 0x7",
          "LatMax 0x7", "LonMin 0x7", "LonMax 0x7"}},
        {&OvSgParticleEmitterSphereNode::s_Rtti,
         {"RadiusMulA 0x7", "RadiusMulB 0x7", "LatMinOffset 0x7", "LatMaxOffset 0x7", "LonMinOffset 0x7",
          "LonMaxOffset 0x7"}},
        {&OvDefParticleEmitterRingNode::s_Rtti, {"Radius 0x7", "RingStartAngle 0x7", "RingEndAngle 0x7"}},
        {&OvSgParticleEmitterRingNode::s_Rtti, {"RadiusMul 0x7"}},
        {&OvDefParticleEmitterExtendedNode::s_Rtti,
         {"EmitterLifetime 0x7", "SpawnRateStrategy 0x5", "SpawnVelocityStrategy 0x5"}},
        {&OvSgParticleEmitterExtendedNode::s_Rtti,
         {"InternalEmitterAge 0x50007", "InternalCurrentSpawnRate 0x50007", "InternalCurrentSpawnVelocity 0x50007"}},
        {&OvSgDeathTriggerParticleNode::s_Rtti,
         {"PlaceTriggerNode 0x405", "UpdateTriggerNode 0x405", "TriggerNode1 0xb", "TriggerNode2 0xb",
          "TriggerNode3 0xb", "TriggerNode4 0xb", "TriggerNode5 0xb"}},
    };
    for (const Case& c : aCases)
    {
        // The class name is added to any failure message, since all rows share the same checks.
        SCOPED_TRACE(c.pRecord->GetName());
        EXPECT_EQ(Declared(*c.pRecord), c.expected);
        // The rows are told apart by the address of their record. The death trigger is the one row
        // here with the particle type's icon; the others carry the emitter icon.
        EXPECT_STREQ(c.pRecord->m_pcIcon, c.pRecord == &OvSgDeathTriggerParticleNode::s_Rtti
                                                ? "Icons/OvParticleNode.bmp"
                                                : "Icons/OvParticleEmitterNode.bmp");
    }
    // The orientated and tracer types: the start-rotation bounds carry the
    // editor flag and their component views are not saved.
    const Case aTypes[] = {
        {&OvDefOrientatedParticleNode::s_Rtti,
         {"SpawnDefUid 0xb", "m_startOriAxisAngMin 0x20010", "StartOriAxisAngMinX 0x10007",
          "StartOriAxisAngMinY 0x10007", "StartOriAxisAngMinZ 0x10007", "StartOriAxisAngMinA 0x10007",
          "m_startOriAxisAngMax 0x20010", "StartOriAxisAngMaxX 0x10007", "StartOriAxisAngMaxY 0x10007",
          "StartOriAxisAngMaxZ 0x10007", "StartOriAxisAngMaxA 0x10007", "AngVelMin 0x10", "AngVelMax 0x10"}},
        {&OvSgOrientatedParticleNode::s_Rtti, {}},
        {&OvDefTracerParticleNode::s_Rtti,
         {"TracerTaper 0x405", "ReverseTracerUvs 0x405", "TracerUvMode 0x5", "HistStepLength 0x7"}},
        {&OvSgTracerParticleNode::s_Rtti, {}},
        {&OvDef2DTracerParticleNode::s_Rtti, {}},
        {&OvSg2DTracerParticleNode::s_Rtti, {}},
    };
    // An empty list is a real expectation: that class must declare nothing of its own, as with the
    // 2D tracer's definition and instance.
    for (const Case& c : aTypes)
    {
        SCOPED_TRACE(c.pRecord->GetName());
        EXPECT_EQ(Declared(*c.pRecord), c.expected);
        EXPECT_STREQ(c.pRecord->m_pcIcon, "Icons/OvParticleNode.bmp");
    }
    // A plainly constructed definition shows the constructor's defaults, with no loading or
    // editing in between.
    const OvDefTracerParticleNode tracer;
    EXPECT_EQ(tracer.HistStepLength, 0.01f);
    // The three words are joined with OR, so the result is 0 only if each of them is 0.
    EXPECT_EQ(tracer.TracerTaper | tracer.TracerUvMode | tracer.ReverseTracerUvs, 0u);
    const OvAttribute* pStrategy = OvDefParticleEmitterNode::s_Rtti.m_RootAttribute.FindChild("SpawnStrategy");
    // A missing attribute must end the test here, before the pointer is used.
    ASSERT_NE(pStrategy, nullptr);
    // The count is settled first because the loop reads four names by index. Comparing by index
    // also fixes their order, not just the texts.
    ASSERT_EQ(pStrategy->m_EnumNames.GetCount(), 4);
    const char* const apcTexts[] = {"Sequential", "Ping-Pong", "Random", "All"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(pStrategy->m_EnumNames[i].GetCString(), apcTexts[i]);
}

TEST_F(EmitterDeclarationsTest, TheGenericDefinitionOffersTheTenParticleDefinitions)
{
    const OvMenu* pMenu = OvDefParticleEmitterNode::s_Rtti.m_pMenu;
    ASSERT_NE(pMenu, nullptr);
    // Each pair is the label shown and the four-letter id its message carries.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Add Static Particle Def", "OPPS"},        {"Add Basic Particle Def", "OPPB"},
        {"Add Lit Particle Def", "OPPL"},           {"Add Tracer Particle Def", "OPPT"},
        {"Add Orientated Particle Def", "OPPO"},    {"Add Refraction Particle Def", "OPPR"},
        {"Add 2D Basic Particle Def", "OPPW"},      {"Add 2D Tracer Particle Def", "OPPA"},
        {"Add Basic Single Material Particle Def", "OPPM"}, {"Add Death Trigger Particle Def", "OPPG"},
    };
    std::vector<std::pair<std::string, std::string>> entries;
    // The cast is there only to call GetRoot; the test changes nothing in the menu.
    const OvMenuEntry* pRoot = const_cast<OvMenu*>(pMenu)->GetRoot();
    for (int32_t i = 0; i < pRoot->GetChildCount(); ++i)
    {
        const OvMenuEntry* pEntry = pRoot->GetChild(i);
        // Each entry must have a message before its kind and parameter can be read.
        ASSERT_NE(pEntry->m_pMessage, nullptr);
        EXPECT_EQ(pEntry->m_pMessage->m_uiKind, 1u);
        // Five zeroed bytes for a four-byte id: the last one stays zero and ends the string.
        char acId[5] = {};
        // The bytes are taken as they lie in memory, so the first letter of the id is the one at
        // the lowest address of the parameter.
        std::memcpy(acId, &pEntry->m_pMessage->m_uiParam, 4);
        entries.emplace_back(pEntry->m_Label.GetCString(), acId);
        // The menu is flat; an entry with a submenu would fail here.
        EXPECT_EQ(pEntry->GetChildCount(), 0);
    }
    // Compared as a whole, so the number of entries and their order count as much as the pairs
    // themselves.
    EXPECT_EQ(entries, expected);
}
