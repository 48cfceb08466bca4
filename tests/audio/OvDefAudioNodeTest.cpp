// The audio definition: when it loads its file and corrects Play3D, the reload
// command, its attribute table, what its instances take from it, and the audio
// chunk of definition images.
#include <gtest/gtest.h>

#include "audio/OvAudioStream.h"
#include "audio/OvDefAudioHeader.h"
#include "core/OvMemoryFile.h"
#include "core/OvMessage.h"
#include "core/OvXmlDocument.h"
#include "tools/pack/OvPackAudioHeaders.h"

#include "OvAudioTestSupport.h"
#include "OvTestImageLoad.h"

namespace
{
// Fixture with an open audio manager and two files that differ in channel count and sample rate. A
// test can therefore tell from GetChannels or Pitch which file was loaded last: stereo.wav gives 2
// and 22050, mono.wav gives 1 and 11025.
class OvDefAudioNodeTest : public OvAudioTest
{
protected:
    OvDefAudioNodeTest()
    {
        OvBuildAudioNodeRecords();
        OpenAudio();
        OvWriteTestFile("stereo.wav", OvMakeWav(OvToneWav(100, 2, 22050)));
        OvWriteTestFile("mono.wav", OvMakeWav(OvToneWav(100, 1, 11025)));
    }
    // Makes a definition with its flag word written directly and no file loaded, so a Play3D bit
    // passed in stays until a load corrects it. There is no AddRef here, unlike for the objects
    // made with new or by CreateDefNode, which get one before they go into m_Held.
    OvDefAudioNode* Definition(uint32_t uiFlags)
    {
        OvDefAudioNode* pDef = m_pAudio->CreateAudioDefinition();
        m_Held.push_back(pDef);
        pDef->m_uiFlags = uiFlags;
        return pDef;
    }
    // Builds one element of an attribute tree by hand. A null text leaves the element empty, which
    // is how the section that encloses a class's values is made.
    static OvAttribute* AddText(OvAttribute* pParent, const char* pcName, const char* pcText)
    {
        OvAttribute* pChild = pParent->AddAttribute(pcName, OvAttributeType(), nullptr, -1);
        if (pcText)
            pChild->SetText(pcText);
        return pChild;
    }
};
}  // namespace

TEST_F(OvDefAudioNodeTest, AStereoFileLosesPlay3DOnEveryLoadButReadAttributes)
{
    // SetAudioFilename loads at once, and the load finds two channels, so the Play3D bit passed in
    // is taken away again.
    OvDefAudioNode* pSet = Definition(OV_AUDIO_DEF_PLAY3D);
    EXPECT_EQ(pSet->SetAudioFilename("stereo.wav"), 1);
    EXPECT_FALSE(pSet->IsPlay3D());

    OvDefAudioNode* pMono = Definition(OV_AUDIO_DEF_PLAY3D);
    pMono->SetAudioFilename("mono.wav");
    EXPECT_TRUE(pMono->IsPlay3D());

    // The definition starts with no flags, so the Play3D bit seen after reading can have come from
    // nowhere but the m_uiFlags text in the tree.
    OvDefAudioNode* pRead = Definition(0);
    OvAttribute tree;
    OvAttribute* pSection = AddText(&tree, "OvDefAudioNode", nullptr);
    AddText(pSection, "AudioFilename", "stereo.wav");
    AddText(pSection, "m_uiFlags", "00000010");
    pRead->ReadAttributes(&tree);
    EXPECT_EQ(pRead->GetChannels(), 2u);   // loaded ...
    EXPECT_TRUE(pRead->IsPlay3D());        // ... without the correction
    // The file is the same one as before; the second load alone makes the difference, because
    // Refresh applies the correction that ReadAttributes leaves out.
    pRead->Refresh();
    EXPECT_FALSE(pRead->IsPlay3D());

    OvDefAudioNode* pLoaded = Definition(OV_AUDIO_DEF_PLAY3D);
    // Assigning the field stores the name without loading anything, so OnLoaded is the call that
    // does the work here.
    pLoaded->AudioFilename = "stereo.wav";
    EXPECT_EQ(pLoaded->OnLoaded(), 1);
    EXPECT_FALSE(pLoaded->IsPlay3D());
}

TEST_F(OvDefAudioNodeTest, ChangedAttributesLoadOnlyWhileNothingIsLoaded)
{
    OvDefAudioNode* pDef = Definition(0);
    pDef->OnAttributesChanged(0);   // no name: nothing
    EXPECT_EQ(pDef->GetChannels(), 0u);
    pDef->AudioFilename = "mono.wav";
    pDef->OnAttributesChanged(0);
    EXPECT_EQ(pDef->GetChannels(), 1u);
    // The name now differs from the loaded file, yet the channel count stays at 1. What counts is
    // that something is loaded, not whether it matches the name, so a changed name needs
    // SetAudioFilename or another reloading call to take effect.
    pDef->AudioFilename = "stereo.wav";
    pDef->OnAttributesChanged(0);   // loaded already
    EXPECT_EQ(pDef->GetChannels(), 1u);
}

TEST_F(OvDefAudioNodeTest, TheReloadCommandMeasuresAReplacedFileAndOtherMessagesDoNothing)
{
    OvDefAudioNode* pDef = Definition(0);
    pDef->SetAudioFilename("mono.wav");
    // A load copies the sample rate of the file into Pitch, which is why Pitch serves below as the
    // sign that a file was measured again.
    EXPECT_EQ(pDef->Pitch, 11025.0f);
    // Replaces the file on disk under the same name; the definition does not notice until it is
    // told to reload.
    OvWriteTestFile("mono.wav", OvMakeWav(OvToneWav(300, 2, 44100)));

    OvMessage trigger;
    trigger.m_uiKind = OV_MSG_KIND_COMMAND;
    // A trigger is also a command, so this shows that the definition looks at which command it
    // gets: it neither reloads nor creates an instance to play.
    trigger.SetCommand(0, OV_CMD_TRIGGER);
    pDef->HandleMessage(&trigger);
    EXPECT_EQ(pDef->Pitch, 11025.0f);
    EXPECT_EQ(pDef->GetInstanceCount(), 0u);

    OvMessage reload;
    reload.m_uiKind = OV_MSG_KIND_COMMAND;
    reload.SetCommand(0, OV_CMD_AUDIO_RELOAD);
    pDef->HandleMessage(&reload);
    EXPECT_EQ(pDef->Pitch, 44100.0f);
    EXPECT_EQ(pDef->GetChannels(), 2u);
    // 300 samples in 2 channels at 2 bytes each are 1,200 bytes.
    EXPECT_EQ(pDef->Size, 1200u);

    // A failed load keeps what the last one measured.
    pDef->SetAudioFilename("gone.wav");
    EXPECT_EQ(pDef->Pitch, 44100.0f);
    EXPECT_EQ(pDef->Size, 1200u);
    // The new name is kept although the load failed, so after a failure the name and the measured
    // values belong to different files.
    EXPECT_STREQ(pDef->AudioFilename.GetCString(), "gone.wav");

    // Its own buffer is not copied onto itself; null reloads.
    pDef->AudioFilename = "stereo.wav";
    // The argument points into the very string that would be assigned. Copying it would read from
    // a buffer that is being rewritten, so the method has to recognise this case and go straight
    // to loading.
    EXPECT_EQ(pDef->SetAudioFilename(pDef->AudioFilename.GetCString()), 1);
    EXPECT_EQ(pDef->Pitch, 22050.0f);
    // With null there is no name to store; the present one stays and its file is loaded again.
    EXPECT_EQ(pDef->SetAudioFilename(nullptr), 1);
    EXPECT_STREQ(pDef->AudioFilename.GetCString(), "stereo.wav");
}

// Compares both attribute tables as whole lists, so the order, the exact spelling and the kind
// word of an entry all count. Adding, moving or renaming an attribute in either class means
// changing the list here as well.
TEST_F(OvDefAudioNodeTest, TheAttributeTablesKeepTheirOrderAndKindWords)
{
    const std::vector<std::pair<std::string, uint32_t>> definition = {
        {"AudioFilename", 0x13},   {"Information", 0x900},   {"Channels", 0x50005},
        {"Size", 0x50005},         {"Duration", 0x50007},    {"Loaded", 0x50005},
        {"Playback flags", 0x900}, {"PlayLooped", 0x10405},  {"Play3D", 0x10405},
        {"Attenuate3D", 0x10405},  {"Read Method", 0x900},   {"Streaming", 0x10405},
        {"Trigger Conditions", 0x900}, {"TriggerWhenInRange", 0x10405}, {"TriggerWhenInParentVolume", 0x10405},
        {"StopIfNotInParentVolume", 0x10405}, {"StopWhenOutOfRange", 0x10405}, {"m_uiFlags", 0x20005},
        {"Initial Attributes", 0x900}, {"Pitch", 0x7}, {"Volume", 0xA07}, {"Pan", 0x7}, {"Grouping", 0x900},
        {"Category", 0x705},       {"PlayList", 0x40705},    {"Priority", 0x40705},
        {"FlushQueue", 0x50405},   {"Trigger Ranges", 0x900}, {"MinRadius", 0xA07},
        {"MaxRadius", 0xA07},      {"Attribute Relative Range", 0x900}, {"MinPitch", 0x100007},
        {"MaxPitch", 0x100007},    {"MinVolume", 0x100007},  {"MaxVolume", 0x100007},
        {"LeftPan", 0x100007},     {"RightPan", 0x100007},   {"RangeTolerance", 0x100007},
        {"Lead Fading", 0x900},    {"LeadInTime", 0xA07},    {"LeadOutTime", 0xA07},
        {"When paused", 0x900},    {"IgnorePause", 0x405},   {"Start Delay", 0x900},
        {"UseInitialDelay", 0x10405}, {"MinInitialDelay", 0xA07}, {"MaxInitialDelay", 0xA07},
        {"MinRepeatDelay", 0xA07}, {"MaxRepeatDelay", 0xA07}};
    EXPECT_EQ(OvAttributeKinds(OvDefAudioNode::s_Rtti), definition);
    // The instance has its own table with its own m_uiFlags entry at the end; the values it takes
    // over from a definition do not appear under the definition's names.
    const std::vector<std::pair<std::string, uint32_t>> instance = {
        {"Information", 0x900}, {"IsInitialised", 0x50005}, {"IsOnFirstPlay", 0x50005}, {"IsPaused", 0x50005},
        {"IsPlaying", 0x50005}, {"IsLoaded", 0x50005}, {"InactiveCounter", 0x50005}, {"Current Status", 0x900},
        {"CurrentPitch", 0x50007}, {"CurrentVolume", 0x50007}, {"CurrentPan", 0x50007},
        {"CurrentTriggerCount", 0x40005}, {"CurrentTriggerDelay", 0x50007}, {"CurrentLeadTime", 0x50007},
        {"CurrentMinDist", 0x50007}, {"CurrentMaxDist", 0x50007}, {"CurrentLeadInTime", 0x50007},
        {"CurrentLeadOutTime", 0x50007}, {"CurrentState", 0x10705}, {"Trigger Characteristics", 0x900},
        {"AutoRetrigger", 0x10405}, {"TriggerLimit", 0x5}, {"ResetTiggerLimitWhenInactive", 0x10405},
        {"Basic Override Multipliers", 0x900}, {"PitchMul", 0x7}, {"VolumeMul", 0xA07}, {"PanBias", 0x7},
        {"Range Override Multipliers", 0x900}, {"MinDistMul", 0xA07}, {"MaxDistMul", 0xA07},
        {"Lead Override Multipliers", 0x900}, {"LeadInMul", 0xA07}, {"LeadOutMul", 0xA07},
        {"Calculate Overrides", 0x900}, {"InitDelayFromDefFlag", 0x10405}, {"VolumeFromDefRange", 0x10405},
        {"PanFromDefRange", 0x10405}, {"PitchFromDefPitchRange", 0x10405}, {"DelayFromDefDelayRange", 0x10405},
        {"Inheritance", 0x900}, {"InheritPitch", 0x10405}, {"InheritVolume", 0x10405}, {"InheritPan", 0x10405},
        {"m_uiFlags", 0x20005}};
    EXPECT_EQ(OvAttributeKinds(OvSgAudioNode::s_Rtti), instance);

    const OvAttribute* pCategory = OvDefAudioNode::s_Rtti.m_RootAttribute.FindChild("Category");
    ASSERT_NE(pCategory, nullptr);
    const OvAttribute* pState = OvSgAudioNode::s_Rtti.m_RootAttribute.FindChild("CurrentState");
    ASSERT_NE(pState, nullptr);
}

// PlayLooped and its like are entries of the table, but their values are bits of m_uiFlags. A
// written file holds the whole word and not the single bits, so a flag has one place from which it
// is read back.
TEST_F(OvDefAudioNodeTest, FlagBitsReachAWrittenFileOnlyThroughTheWholeWord)
{
    // PlayLooped is set on purpose: its element has to be absent even though the flag is on.
    OvDefAudioNode* pDef = Definition(OV_AUDIO_DEF_PLAY_LOOPED | OV_AUDIO_DEF_STREAMING);
    pDef->AudioFilename = "mono.wav";
    pDef->Volume = 0.25f;
    OvAttribute tree;
    pDef->WriteAttributes(&tree, 0);
    const OvAttribute* pSection = tree.FindChild("OvDefAudioNode");
    ASSERT_NE(pSection, nullptr);
    EXPECT_EQ(pSection->FindChild("PlayLooped"), nullptr);
    // Channels is measured from the sound file and is therefore not written.
    EXPECT_EQ(pSection->FindChild("Channels"), nullptr);
    EXPECT_NE(pSection->FindChild("m_uiFlags"), nullptr);
    EXPECT_NE(pSection->FindChild("Volume"), nullptr);
    // Two missing elements would both be null and compare equal, so this also requires that at
    // least one of the two was written.
    EXPECT_NE(pSection->FindChild("UseInitialDelay"), pSection->FindChild("MinInitialDelay"));
}

// Checks that a new instance gets a flag for each range the definition really uses. The table
// changes one field at a time, so a flag that answers to the wrong field shows up under the name
// of its case.
TEST_F(OvDefAudioNodeTest, InstancesTakeTheRangeFlagsFromTheDefinition)
{
    // One row: a label for the failure message, a function that changes a single field of a fresh
    // definition, and the range flags an instance must then have. The lambdas capture nothing, so
    // they convert to plain function pointers.
    struct Case
    {
        const char* m_pcWhat;
        void (*m_pfnSet)(OvDefAudioNode&);
        uint32_t m_uiExpected;
    };
    // The initial delay goes by its minimum: MinInitialDelay of 0.5 sets the flag, while
    // MaxInitialDelay of 2.0 with the minimum left alone does not.
    const Case cases[] = {
        {"nothing", [](OvDefAudioNode&) {}, 0},
        {"MinInitialDelay", [](OvDefAudioNode& d) { d.MinInitialDelay = 0.5f; }, OV_AUDIO_SG_INIT_DELAY_FROM_DEF},
        {"MaxInitialDelay alone", [](OvDefAudioNode& d) { d.MaxInitialDelay = 2.0f; }, 0},
        {"MaxPitch", [](OvDefAudioNode& d) { d.MaxPitch = 1.2f; }, OV_AUDIO_SG_PITCH_FROM_DEF},
        {"MinVolume", [](OvDefAudioNode& d) { d.MinVolume = 0.5f; }, OV_AUDIO_SG_VOLUME_FROM_DEF},
        {"RightPan", [](OvDefAudioNode& d) { d.RightPan = 0.5f; }, OV_AUDIO_SG_PAN_FROM_DEF},
        {"MinRepeatDelay", [](OvDefAudioNode& d) { d.MinRepeatDelay = 1.0f; }, OV_AUDIO_SG_DELAY_FROM_DEF},
    };
    // Masks out the other flags an instance starts with, so that each row is compared with its
    // range flags and nothing else.
    const uint32_t uiRangeFlags = OV_AUDIO_SG_INIT_DELAY_FROM_DEF | OV_AUDIO_SG_PITCH_FROM_DEF |
                                  OV_AUDIO_SG_VOLUME_FROM_DEF | OV_AUDIO_SG_PAN_FROM_DEF | OV_AUDIO_SG_DELAY_FROM_DEF;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvDefAudioNode* pDef = Definition(OV_AUDIO_DEF_STREAMING);
        pDef->AudioFilename = "mono.wav";
        // The value is not the sample rate of either test file. Finding it in m_fPitchBase shows
        // that the instance copies the definition's Pitch and that creating it did not load the
        // file, which would have overwritten Pitch.
        pDef->Pitch = 123.0f;
        c.m_pfnSet(*pDef);
        auto* pNode = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
        m_Held.push_back(pNode);
        EXPECT_EQ(pNode->GetFlags() & uiRangeFlags, c.m_uiExpected);
        // Of the four lowest flag bits just the first-play one may be set, so a new instance does
        // not already count as initialised or playing.
        EXPECT_EQ(pNode->GetFlags() & 0xF, OV_AUDIO_SG_FIRST_PLAY);
        EXPECT_EQ(pNode->m_uiBaseFlags & Bnf_ActiveRender, 0u);
        // Comparing with the mask itself demands both bits; a test against zero would pass with
        // one of them.
        EXPECT_EQ(pNode->m_uiExtFlags & 0x200080u, 0x200080u);
        EXPECT_EQ(pNode->CurrentState, uint32_t(Ov_SgAn_WaitingToPlay));
        EXPECT_EQ(pNode->m_fPitchBase, 123.0f);
        EXPECT_EQ(pNode->GetHandle(), nullptr);   // streamed: opened at the first start
    }
    // A flag the instance has already stays set.
    OvDefAudioNode* pDef = Definition(0);
    pDef->AudioFilename = "mono.wav";
    // Built by hand because CreateInstance leaves no moment at which a flag could be set before
    // the definition is applied.
    auto* pNode = new OvSgAudioNode;
    pNode->AddRef();
    m_Held.push_back(pNode);
    // The definition below has no pan range and so gives no reason to set this flag; if it is
    // still there afterwards, InitFromDefinition adds flags without clearing those it finds.
    pNode->m_uiFlags |= OV_AUDIO_SG_PAN_FROM_DEF;
    pDef->Instantiate(pNode, 0, nullptr, nullptr, 1, 1);
    pNode->InitFromDefinition(*pDef);
    EXPECT_TRUE(pNode->HasFlag(OV_AUDIO_SG_PAN_FROM_DEF));
    // Not streamed: the handle opens at once.
    EXPECT_NE(pNode->GetHandle(), nullptr);
    EXPECT_TRUE(pNode->HasFlag(OV_AUDIO_SG_INITIALISED));
}

// --- The audio chunk ----------------------------------------------------------------------------

namespace
{
// Makes a header record with a recognisable placement. Elements 12 to 14 are the translation row
// of the matrix, and their three different values would show a mix-up of axes. The caller picks
// the transform flags, whose lowest bit decides whether the definition inherits its parent's
// transform.
OvDefAudioHeaderRecord PlacedRecord(uint32_t uiTransformFlags)
{
    OvDefAudioHeaderRecord record = OvPackDefaultAudioHeaderRecord();
    record.m_uiTransformFlags = uiTransformFlags;
    record.m_afLocalMatrix[12] = 4.0f;
    record.m_afLocalMatrix[13] = 5.0f;
    record.m_afLocalMatrix[14] = 6.0f;
    record.m_iAnimatorChannel = 3;
    record.m_Base.m_uiBaseFlags = 0x40080301u;
    return record;
}
}  // namespace

// Writes an image with two definitions, reads it back and builds them through their headers,
// checking that names, attributes and placement arrive while the sound files stay untouched.
TEST_F(OvDefAudioNodeTest, TheAudioChunkBuildsAListedDefinitionWithoutLoadingItsSound)
{
    OvImageWriter writer;
    std::vector<OvPackAttribute> attributes = {OvPackAttribute::Text("AudioFilename", "stereo.wav", 19),
                                               OvPackAttribute::Int("Category", 4),
                                               OvPackAttribute::Float("MaxRadius", 25.0f),
                                               OvPackAttribute::Int("m_uiFlags", int32_t(OV_AUDIO_DEF_PLAY3D))};
    // All bits but the lowest are set, so Waterfall must not inherit its transform. Birds below
    // gets the value 1, just that lowest bit, and must inherit it.
    OvPackHeader first = OvPackAudioHeader("Waterfall", PlacedRecord(0xFFFFFFFEu), attributes);
    first.m_bHasTag = true;
    first.m_Tag = "Ambience";
    writer.AddHeader(first);
    writer.AddHeader(OvPackAudioHeader("Birds", PlacedRecord(1), {}));
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Glade.Epc", "Glade");
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();

    // Created before the image's definitions, so that it marks a place in the manager's list
    // behind which they have to appear.
    OvDefAudioNode* pEarlier = Definition(0);
    std::vector<OvDefAudioNode*> defs;
    // The definitions keep a pointer to the header they were built from, as the GetChunkHeader
    // check shows, so the headers live outside the loop.
    OvDefAudioHeader headers[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        const OvDefImageChunk& chunk = read.m_Image.GetChunk(i);
        OvImageCheck check("Levels/Glade.Epc");
        // Runs the record functions registered for the header's class one after the other; each
        // reads its part of the chunk into the header and reports through check if the data does
        // not fit.
        for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(headers[i].GetRtti()))
            EXPECT_TRUE(pfn(&headers[i], read.m_Image.GetRootBlock(), chunk.m_uiOffset, check)) << check.GetMessage();
        headers[i].SetNameText(chunk.m_pcName);
        headers[i].SetTagText(chunk.m_pcTag);
        // The pointer is borrowed from the image, not copied, which is why it is taken out of the
        // definitions at the end.
        headers[i].m_pAttributeChunks = chunk.m_pAttributeChunks;
        headers[i].m_uiBaseFlags = 0x40080301u;
        auto* pDef = dynamic_cast<OvDefAudioNode*>(headers[i].CreateDefNode());
        ASSERT_NE(pDef, nullptr);
        // CreateDefNode hands back an object without a reference for the test, so one is added
        // before m_Held gets it.
        pDef->AddRef();
        m_Held.push_back(pDef);
        defs.push_back(pDef);
    }
    OvDefAudioNode* pWaterfall = defs[0];
    EXPECT_STREQ(pWaterfall->GetName(), "Waterfall");
    EXPECT_STREQ(pWaterfall->GetTag(), "Ambience");
    // 0x40080301 masked with 0x381 gives 0x301, so the check also demands that bit 0x80 is clear.
    EXPECT_EQ(pWaterfall->m_uiBaseFlags & 0x381u, 0x301u);
    EXPECT_STREQ(pWaterfall->AudioFilename.GetCString(), "stereo.wav");
    EXPECT_EQ(pWaterfall->Category, 4u);
    EXPECT_EQ(pWaterfall->MaxRadius, 25.0f);
    EXPECT_EQ(pWaterfall->GetChannels(), 0u);   // nothing loaded
    EXPECT_TRUE(pWaterfall->IsPlay3D());
    // The 5 is element 13 of the record's matrix, the middle value of its translation row.
    EXPECT_EQ(pWaterfall->m_LocalToWorld.GetTranslation().y, 5.0f);
    EXPECT_EQ(pWaterfall->m_iAnimatorControlChannelIndex, 3);
    EXPECT_EQ(pWaterfall->m_uiOvDefTransformFlags & OV_DTF_INHERIT_TRANSFORM, 0u);
    EXPECT_NE(defs[1]->m_uiOvDefTransformFlags & OV_DTF_INHERIT_TRANSFORM, 0u);
    EXPECT_EQ(pWaterfall->GetChunkHeader(), &headers[0]);
    // Appended behind the definitions listed before.
    bool bAfter = false;
    // Walks the manager's list from its head. bAfter turns true on meeting the earlier definition,
    // so it has to be true by the time Waterfall comes along.
    for (OvDefNode* p = m_pAudio->GetFirstDefNode(); p; p = p->m_pNextDef)
    {
        if (p == pEarlier)
            bAfter = true;
        if (p == pWaterfall)
        {
            EXPECT_TRUE(bAfter);
        }
    }
    // Its instances do not inherit their parent's transform.
    auto* pNode = static_cast<OvSgAudioNode*>(pWaterfall->CreateInstance(0, nullptr, nullptr, 1));
    m_Held.push_back(pNode);
    EXPECT_FALSE(pNode->InheritsTransform());
    // The next load through OnLoaded corrects Play3D for the stereo file.
    pWaterfall->OnLoaded();
    EXPECT_EQ(pWaterfall->GetChannels(), 2u);
    EXPECT_FALSE(pWaterfall->IsPlay3D());
    // m_Held keeps the definitions beyond this test body, while the image is a local object; a
    // pointer left in them would refer to chunks that are gone.
    for (OvDefAudioNode* pDef : defs)
        pDef->m_pAttributeChunks = nullptr;   // the image's
}

// An audio chunk of the wrong size must stop the image from becoming ready. The message has to
// name the image file, so that the faulty level can be found from it.
TEST_F(OvDefAudioNodeTest, AShortAudioChunkIsRefusedWithItsMessage)
{
    OvImageWriter writer;
    writer.AddHeader(OvPackAudioHeader("Cut", OvPackDefaultAudioHeaderRecord(), {}, 40));
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Cut.Epc", "Cut");
    EXPECT_NE(read.m_eState, OvImageReadState::Ready);
    EXPECT_NE(std::string(read.m_Image.GetMessage()).find("Levels/Cut.Epc"), std::string::npos)
        << read.m_Image.GetMessage();

    OvImageWriter large;
    large.AddHeader(OvPackAudioHeader("Large", OvPackDefaultAudioHeaderRecord(), {}, 0, true));
    OvTestReadImage readLarge(OvTestWriteImage(large), "Levels/Large.Epc", "Large");
    EXPECT_NE(readLarge.m_eState, OvImageReadState::Ready);
}

TEST_F(OvDefAudioNodeTest, AnAuthoredDefinitionAndInstanceRoundTripThroughXml)
{
    // Writes one node to XML text, parses that text into a second document and reads the other
    // node from it. Going through text, not just the attribute tree, also covers number formatting
    // and parsing. The text is returned so that the caller can search it.
    auto roundTrip = [](OvNodeBase* pFrom, OvNodeBase* pTo) {
        OvXmlDocument source;
        source.GetRoot().SetName("Node");
        pFrom->WriteAttributes(&source.GetRoot(), 0);
        OvMemoryFile file;
        EXPECT_EQ(source.Save(&file), 1);
        OvMemoryFile text(file.Text());
        OvXmlDocument copy;
        EXPECT_EQ(copy.Load(&text), 1);
        pTo->ReadAttributes(&copy.GetRoot());
        return file.Text();
    };
    OvDefAudioNode* pDef = Definition(OV_AUDIO_DEF_PLAY_LOOPED | OV_AUDIO_DEF_ATTENUATE3D | OV_AUDIO_DEF_USE_INITIAL_DELAY);
    pDef->AudioFilename = "mono.wav";
    pDef->Volume = 0.25f;
    pDef->Category = 42;   // out of the table: kept as authored
    pDef->MaxRepeatDelay = 3.5f;
    pDef->LeadOutTime = 2.0f;
    OvDefAudioNode* pCopy = Definition(0);
    const std::string text = roundTrip(pDef, pCopy);
    EXPECT_STREQ(pCopy->AudioFilename.GetCString(), "mono.wav");
    // The channel bits are part of the flag word and are left out of the comparison: the copy
    // loaded the file while reading its attributes, but the source had its name assigned without a
    // load.
    EXPECT_EQ(pCopy->m_uiFlags & ~OV_AUDIO_DEF_CHANNELS, pDef->m_uiFlags & ~OV_AUDIO_DEF_CHANNELS);
    EXPECT_EQ(pCopy->GetChannels(), 1u);   // ReadAttributes loads the file
    EXPECT_EQ(pCopy->Volume, 0.25f);
    EXPECT_EQ(pCopy->Category, 42u);
    EXPECT_EQ(pCopy->MaxRepeatDelay, 3.5f);
    EXPECT_EQ(pCopy->LeadOutTime, 2.0f);
    EXPECT_EQ(text.find("<PlayLooped>"), std::string::npos);

    auto* pNode = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
    m_Held.push_back(pNode);
    pNode->SetFlags(OV_AUDIO_SG_AUTO_RETRIGGER | OV_AUDIO_SG_INHERIT_PAN);
    pNode->TriggerLimit = 3;
    pNode->MaxDistMul = 0.5f;
    // Set on the source alone. The copy has to keep the state of a new instance, which proves that
    // CurrentState did not travel through the file.
    pNode->CurrentState = Ov_SgAn_WaitingForAnimTrigger;   // run-time state: not saved
    auto* pNodeCopy = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
    m_Held.push_back(pNodeCopy);
    roundTrip(pNode, pNodeCopy);
    EXPECT_TRUE(pNodeCopy->HasFlag(OV_AUDIO_SG_AUTO_RETRIGGER | OV_AUDIO_SG_INHERIT_PAN));
    EXPECT_EQ(pNodeCopy->TriggerLimit, 3u);
    EXPECT_EQ(pNodeCopy->MaxDistMul, 0.5f);
    EXPECT_EQ(pNodeCopy->CurrentState, uint32_t(Ov_SgAn_WaitingToPlay));
}

// A WAV whose data chunk is empty, and an Ogg file with no decodable page, load
// as silence, play and stream (looped or not) without a fault.
TEST_F(OvDefAudioNodeTest, ASoundWithoutAudioDataLoadsAndPlaysAsSilence)
{
    const std::string empty = OvMakeWav(OvTestWav());
    // The header and an empty data chunk, byte for byte as the file was found.
    ASSERT_EQ(empty, std::string("RIFF$\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0"
                                 "data\0\0\0\0",
                                 44));
    OvWriteTestFile("empty.wav", empty);
    std::vector<std::string> files = {"empty.wav"};
    // The Ogg case needs outside tools to make its file. Where they are missing, the WAV case
    // still runs.
    if (OvHaveOggTools())
    {
        ASSERT_TRUE(OvWriteDamagedOggs("silent.ogg", "cut.ogg"));
        files.push_back("silent.ogg");
    }
    // Covers loading whole and streaming, each once through and looped. Looping is the delicate
    // case: with no data, going back to the start makes no progress, so a refill that repeats
    // until its buffer is full would not return.
    const uint32_t aFlags[] = {0u, OV_AUDIO_DEF_PLAY_LOOPED, OV_AUDIO_DEF_STREAMING,
                               OV_AUDIO_DEF_STREAMING | OV_AUDIO_DEF_PLAY_LOOPED};
    for (const std::string& file : files)
    {
        for (uint32_t uiFlags : aFlags)
        {
            SCOPED_TRACE(file + " flags " + std::to_string(uiFlags));
            OvDefAudioNode* pDef = Definition(uiFlags);
            EXPECT_EQ(pDef->SetAudioFilename(file.c_str()), 1);
            EXPECT_EQ(pDef->Size, 0u);
            EXPECT_EQ(pDef->GetChannels(), 1u);
            auto* pNode = static_cast<OvSgAudioNode*>(pDef->CreateInstance(0, nullptr, nullptr, 1));
            m_Held.push_back(pNode);
            // A separate handle on the stack, so that opening, playing and updating can be checked
            // directly without the states of the instance in between.
            OvAudioHandleStereo handle(pNode);
            ASSERT_TRUE(handle.Open());
            EXPECT_TRUE(handle.Play());
            for (int i = 0; i < 4; ++i)
                handle.Update();
            // With no data there is nothing to advance through, so the position is still 0 after
            // several updates, looped or not.
            EXPECT_EQ(handle.GetPlayPosition(), 0u);
            handle.Stop();
        }
    }
}
