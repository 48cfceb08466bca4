// Footsteps: messages of "NAV_CHARACTER_EVENTS" through the real message manager,
// the sound names tried, the per-character caches and how cached instances are
// played, through a recording audio manager.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "actor/OvNavImageFixture.h"
#include "actor/OvNavMeshMessageHandler.h"
#include "actor/OvNavNeighbours.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvSgEntityNode.h"
#include "runtime/OvMessageManager.h"

namespace
{
// A test sets m_bPlaying by hand, since triggering does not change it here. The volume starts at
// -1 to tell an untouched node from one that was given a volume.
class FakeAudioNode : public OvSgTransformNode
{
public:
    bool m_bPlaying = false;
    float m_fVolume = -1.0f;
    int m_iTriggers = 0;
    int Trigger(OvMessage* pMessage) override
    {
        ++m_iTriggers;
        return OvSgTransformNode::Trigger(pMessage);
    }
};

class FakeDirectorNode : public OvSgTransformNode
{
};

// An audio definition: a plain definition whose instances are audio nodes or
// directors.
class FakeAudioDef : public OvDefNode
{
public:
    explicit FakeAudioDef(bool bDirector) : m_bDirector(bDirector) {}
    // The caller owns the one reference added here. m_Made holds plain pointers without a count,
    // so they are good only while someone else, such as a sound cache, keeps the instances.
    OvSgNode* CreateInstance(uint32_t, const char*, OvSgNode*, int) override
    {
        // The two branches have unrelated pointer types, so one is cast to the base to give the
        // expression a common type.
        OvSgNode* p = m_bDirector ? static_cast<OvSgNode*>(new FakeDirectorNode) : new FakeAudioNode;
        p->AddRef();
        m_Made.push_back(p);
        return p;
    }
    bool m_bDirector;
    std::vector<OvSgNode*> m_Made;
};

class RecordingAudio : public OvNavAudio
{
public:
    bool IsEnabled() override { return m_bEnabled; }
    OvNodeBase* FindDefinition(const char* pcName) override
    {
        // Recorded before the search, so names that are not found are listed too.
        m_Lookups.push_back(pcName);
        for (auto& [name, pDef] : m_Defs)
            if (name == pcName)
            {
                // The caller gets a reference of its own; the one held for m_Defs stays until the
                // fixture is destroyed.
                pDef->AddRef();
                return pDef;
            }
        return nullptr;
    }
    bool IsAudioNode(const OvNodeBase* p) override { return dynamic_cast<const FakeAudioNode*>(p) != nullptr; }
    bool IsDirectorNode(const OvNodeBase* p) override { return dynamic_cast<const FakeDirectorNode*>(p) != nullptr; }
    bool IsAudioDefinition(const OvNodeBase* p) override { return dynamic_cast<const FakeAudioDef*>(p) != nullptr; }
    // The cast is unchecked, here and in SetVolumeMul, so the handler must pass audio nodes to
    // both.
    bool IsPlaying(const OvNodeBase* p) override { return static_cast<const FakeAudioNode*>(p)->m_bPlaying; }
    void SetVolumeMul(OvNodeBase* p, float f) override { static_cast<FakeAudioNode*>(p)->m_fVolume = f; }
    OvNodeBase* PickNextChild(OvNodeBase*) override { return m_pChild; }
    OvNodeBase* PlayAudioNode(OvNodeBase* pDef, const OvVector3& position) override
    {
        m_Played.push_back(position);
        // The node is a member and is returned without a reference, so it must not be deleted
        // through counting; the fixture marks it static for that.
        return &m_PlayedNode;
    }

    bool m_bEnabled = true;
    std::vector<std::pair<std::string, OvNodeBase*>> m_Defs;
    std::vector<std::string> m_Lookups;
    OvNodeBase* m_pChild = nullptr;
    std::vector<OvVector3> m_Played;
    FakeAudioNode m_PlayedNode;
};

class OvFootstepTest : public OvNavImageFixture
{
protected:
    OvFootstepTest()
    {
        // The test has its own manager instead of the singleton, so its sound caches start empty.
        m_Manager.m_uiExtFlags |= Bnf_Static;
        m_pOld = OvSetNavAudio(&m_Audio);
        m_Audio.m_PlayedNode.m_uiExtFlags |= Bnf_Static;
        m_pEntity = new OvSgEntityNode;
        m_pEntity->AddRef();
        m_pEntity->SetName("HeroEntity");
        // The x of 7 marks the entity's place. The tests look for it in the sounds to see that
        // they play at the entity and not at the foot, whose matrix is not set.
        m_pEntity->GetWorldMatrix(FrameBufferIndex.load()).m[3][0] = 7.0f;
        m_pFoot = new OvSgTransformNode;
        m_pFoot->AddRef();
        m_pFoot->SetName("Actors/Hero.Rovan");
        // As a child, the foot can send messages for which the handler has to climb the tree to
        // find the entity.
        m_pEntity->AddChild(m_pFoot);
    }
    ~OvFootstepTest() override
    {
        // The caches go first, because they hold instances made by the definitions released below,
        // and while the recording audio is still installed.
        m_Manager.DeleteRuntimeData();
        OvSetNavAudio(m_pOld);
        for (auto& [name, pDef] : m_Audio.m_Defs)
            OvNodeBase::Release(pDef);
        m_pFoot->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pFoot);
        OvNodeBase::Release(m_pEntity);
    }
    FakeAudioDef* AddSound(const std::string& name, bool bDirector = false)
    {
        auto* pDef = new FakeAudioDef(bDirector);
        pDef->AddRef();
        m_Audio.m_Defs.push_back({name, pDef});
        return pDef;
    }
    // Builds the message by hand: the event id goes into the command, the material into m_uiKind
    // and the bits of the float volume into m_uiParam, so 1.0 travels as 0x3F800000. Delivery is
    // immediate, so a test can check the result on the next line.
    void Send(OvSgNode* pSender, uint16_t uiId, uint16_t uiMaterial, float fVolume = 1.0f)
    {
        OvMessage message;
        message.m_pHandler = &m_Manager.m_MessageHandler;
        message.SetCommand(0, uiId);
        message.m_uiKind = uiMaterial;
        message.m_uiParam = std::bit_cast<uint32_t>(fVolume);
        message.m_fDueFraction = -1.0f;
        message.SetSender(pSender);
        DeliverMessageNow(&message);
        // Drops the references the message holds to its nodes, so the sender's count is not raised
        // for good.
        message.ReleaseNodes();
    }

    OvNavMeshManager m_Manager;
    RecordingAudio m_Audio;
    OvNavAudio* m_pOld = nullptr;
    OvSgEntityNode* m_pEntity = nullptr;
    OvSgTransformNode* m_pFoot = nullptr;
};
}  // namespace

TEST_F(OvFootstepTest, TheNamesTriedForRovanOnStoneAndAStrangerOnGrass)
{
    // The name after the last dot, "Rovan", gives the prefix ROV. Id 1 is WALK and material 2 is
    // STONE. The exact name is tried first, then the one with MOVE as the action, and then both
    // again with COMMON.
    Send(m_pFoot, 1, 2);
    EXPECT_EQ(m_Audio.m_Lookups, (std::vector<std::string>{"ROV_STONE_FOOTDOWN_WALK", "ROV_STONE_FOOTDOWN_MOVE",
                                                           "COMMON_STONE_FOOTDOWN_WALK", "COMMON_STONE_FOOTDOWN_MOVE"}));
    m_Audio.m_Lookups.clear();
    m_pEntity->SetName("Villager");
    // A stranger's prefix is already COMMON, so the fallback repeats the same two names and the
    // list still has four entries.
    Send(m_pEntity, 2, 7);
    EXPECT_EQ(m_Audio.m_Lookups, (std::vector<std::string>{"COMMON_GRASS_FOOTDOWN_RUN", "COMMON_GRASS_FOOTDOWN_MOVE",
                                                           "COMMON_GRASS_FOOTDOWN_RUN", "COMMON_GRASS_FOOTDOWN_MOVE"}));
    m_Audio.m_Lookups.clear();
    Send(m_pEntity, 4, 0);   // "GRUNT": the replacement is textual
    // The letters RUN inside GRUNT are replaced: G + MOVE + T gives GMOVET.
    EXPECT_EQ(m_Audio.m_Lookups[1], "COMMON_GENERIC_GMOVET");
    // Not found: nothing cached, looked up again next time.
    ASSERT_EQ(m_Manager.GetSoundCaches().size(), 2u);
    for (NavCharacterSounds* pSounds : m_Manager.GetSoundCaches())
        for (auto& row : pSounds->m_Cells)
            for (auto& cell : row)
                EXPECT_TRUE(cell.empty());
    m_Audio.m_Lookups.clear();
    Send(m_pEntity, 4, 0);
    EXPECT_EQ(m_Audio.m_Lookups.size(), 4u);
}

TEST(OvFootstepNames, PrefixesAndKeys)
{
    // Only the part after the last slash, backslash, dot or bar counts, so "Level/Rovan.01" is
    // judged by "01" and gets COMMON. "Skarnmite" alone does not count as Skarn, but a separate
    // Skarn later in the name does, as in "Skarnmite_Skarn".
    const struct
    {
        const char* pcName;
        const char* pcPrefix;
    } prefixes[] = {{"Rovan", "ROV"},           {"Hero_Kesra_01", "Kesra"},        {"Big_Skarn", "SKARNTHRALL"},
                    {"Skarnmite_3", "COMMON"},  {"Skarnthrall", "SKARNTHRALL"},     {"Skarnmite_Skarn", "SKARNTHRALL"},
                    {"Level/Hero.Rovan", "ROV"}, {"Level/Rovan.01", "COMMON"},      {"Rovan|Guard", "COMMON"},
                    {"A\\Rovan", "ROV"},        {"Guard", "COMMON"}};
    for (const auto& c : prefixes)
        EXPECT_STREQ(OvNavMeshMessageHandler::GetCharacterPrefix(c.pcName), c.pcPrefix) << c.pcName;
    // The key keeps the underscore and what follows it; a name without one is used whole.
    EXPECT_STREQ(OvNavMeshMessageHandler::GetCharacterKey("Guard_A"), "_A");
    EXPECT_STREQ(OvNavMeshMessageHandler::GetCharacterKey("Rovan"), "Rovan");
}

TEST_F(OvFootstepTest, SendersWithOneSuffixShareARecordAndBadMessagesMakeNone)
{
    m_pEntity->SetName("Guard_A");
    Send(m_pEntity, 1, 0);
    m_pFoot->SetName("Thug_A");
    Send(m_pFoot, 1, 0);
    ASSERT_EQ(m_Manager.GetSoundCaches().size(), 1u);
    EXPECT_STREQ(m_Manager.GetSoundCaches()[0]->m_Key.GetCString(), "_A");

    // Id 12 or more, material 26 or more, no entity above the sender, audio disabled.
    m_pEntity->SetName("Other_B");
    m_Audio.m_Lookups.clear();
    Send(m_pEntity, 12, 0);
    Send(m_pEntity, 1, 26);
    OvSgTransformNode* pLoose = new OvSgTransformNode;
    pLoose->AddRef();
    Send(pLoose, 1, 0);
    OvNodeBase::Release(pLoose);
    m_Audio.m_bEnabled = false;
    Send(m_pEntity, 1, 0);
    m_Audio.m_bEnabled = true;
    EXPECT_TRUE(m_Audio.m_Lookups.empty());
    EXPECT_EQ(m_Manager.GetSoundCaches().size(), 1u);
}

TEST_F(OvFootstepTest, CachedInstancesArePlayedAtTheEntityAndReusedWhenFinished)
{
    FakeAudioDef* pDef = AddSound("ROV_WOOD_FOOTDOWN_MOVE");
    // Only the MOVE sound exists, so the search for WALK on WOOD succeeds at the second name. The
    // instance is still cached under the id and material of the message, cell [1][3].
    Send(m_pFoot, 1, 3, 0.2f);
    ASSERT_EQ(pDef->m_Made.size(), 1u);
    auto* pFirst = static_cast<FakeAudioNode*>(pDef->m_Made[0]);
    EXPECT_EQ(pFirst->m_iTriggers, 1);
    EXPECT_NE(pFirst->m_uiExtFlags & 0x10000000u, 0u);
    EXPECT_EQ(pFirst->m_fVolume, 0.2f);
    EXPECT_EQ(pFirst->GetWorldMatrix(FrameBufferIndex.load()).m[3][0], 7.0f);
    // The other frame buffer holds the position too, so the sound is in place whichever buffer is
    // read.
    EXPECT_EQ(pFirst->GetWorldMatrix(OtherFrameBufferIndex.load()).m[3][0], 7.0f);   // committed

    // A second step while the first plays makes a second instance in the cell.
    pFirst->m_bPlaying = true;
    Send(m_pFoot, 1, 3);
    ASSERT_EQ(pDef->m_Made.size(), 2u);
    auto* pSecond = static_cast<FakeAudioNode*>(pDef->m_Made[1]);
    pSecond->m_bPlaying = true;
    // Now the first instance has finished and the second still plays. The third step takes the
    // first again, so there is no new instance and no lookup, and its trigger count goes to 2.
    pFirst->m_bPlaying = false;
    m_Audio.m_Lookups.clear();
    Send(m_pFoot, 1, 3);
    EXPECT_EQ(pDef->m_Made.size(), 2u);
    EXPECT_TRUE(m_Audio.m_Lookups.empty());
    EXPECT_EQ(pFirst->m_iTriggers, 2);
    ASSERT_EQ(m_Manager.GetSoundCaches().size(), 1u);
    EXPECT_EQ(m_Manager.GetSoundCaches()[0]->m_Cells[1][3].size(), 2u);

    // DeleteRuntimeData gives back every reference the cells held.
    const int32_t iRefs = pFirst->GetRefCount();
    // The extra reference keeps the node alive so its count can be read afterwards. With n before,
    // it is n + 1 here and n again once the cell has let go.
    pFirst->AddRef();
    m_Manager.DeleteRuntimeData();
    EXPECT_EQ(pFirst->GetRefCount(), iRefs);
    EXPECT_TRUE(m_Manager.GetSoundCaches().empty());
    OvNodeBase::Release(pFirst);
}

TEST_F(OvFootstepTest, ADirectorStartsAPickedChildAtThePosition)
{
    FakeAudioDef* pDirector = AddSound("COMMON_MUD_LAND", true);
    // Added under a name that no message asks for; the director's pick returns it, and the list
    // makes sure it is released.
    FakeAudioDef* pChild = AddSound("unused child");
    m_Audio.m_pChild = pChild;
    m_pEntity->SetName("Villager");
    Send(m_pEntity, 3, 9, 0.5f);
    ASSERT_EQ(pDirector->m_Made.size(), 1u);
    ASSERT_EQ(m_Audio.m_Played.size(), 1u);
    EXPECT_EQ(m_Audio.m_Played[0].x, 7.0f);
    // The volume goes to the node that starting the child returned, not to the director.
    EXPECT_EQ(m_Audio.m_PlayedNode.m_fVolume, 0.5f);
    // The cached director is asked again without a lookup.
    m_Audio.m_Lookups.clear();
    Send(m_pEntity, 3, 9);
    EXPECT_TRUE(m_Audio.m_Lookups.empty());
    // A director is asked again on every step, whereas an audio node has to finish before it is
    // reused.
    EXPECT_EQ(m_Audio.m_Played.size(), 2u);
}
