// The root of a loaded image: its name, flags and listing; the definitions built
// from the chunk headers and their tree; data blocks as resources (order of the
// steps, sharing, texture de-duplication); window and scene instances; release;
// the collecting operations.
#include "runtime/OvDefFileNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OvImageTestDoubles.h"
#include "core/OV_RTTI.h"
#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderBase.h"
#include "core/OvSgManager.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"

namespace
{
// Stands for definitions that are neither windows nor scenes, such as Prop and Box below.
constexpr OvClassId kPlainDef = OvMakeClassId("OqPD");

// The parent is given as an index into the writer's headers, in the order they are added; -1 means
// a top-level definition.
OvPackHeader Header(const std::string& name, int32_t iParent = -1, OvClassId cDefClassId = OvMakeClassId("OBDN"))
{
    OvPackHeader header;
    header.m_Name = name;
    header.m_iParentIndex = iParent;
    header.m_cDefClassId = cDefClassId;
    return header;
}

// Builds a block as the image stores it. m_Fields covers the stored object beyond its first 96
// bytes, with the value in its first four bytes. The text is passed separately with its slot,
// since a pointer cannot be stored as a plain field.
OvPackDataBlock Thing(uint32_t uiValue, const std::string& text)
{
    OvPackDataBlock block;
    block.m_cClassId = OV_TEST_THING_CLASS_ID;
    block.m_uiObjectSize = OvResImageThing::kStoredSize;
    block.m_Fields.assign(OvResImageThing::kStoredSize - 96, 0);
    std::memcpy(block.m_Fields.data(), &uiValue, 4);
    block.m_Texts.emplace_back(OvResImageThing::kTextSlot, text);
    block.m_bHasName = true;
    block.m_Name = "ThingData";
    return block;
}

// The key in the first four field bytes is what the de-duplication test varies. Unlike Thing, the
// block gets neither a text nor a name.
OvPackDataBlock Texture(uint32_t uiKey)
{
    OvPackDataBlock block;
    block.m_cClassId = OV_TEST_TEXTURE_CLASS_ID;
    block.m_uiObjectSize = OvResTestTexture::kStoredSize;
    block.m_Fields.assign(OvResTestTexture::kStoredSize - 96, 0);
    std::memcpy(block.m_Fields.data(), &uiKey, 4);
    return block;
}

// Compares addresses without following them, so it can be asked about a definition that has
// already been unregistered.
bool HasRegistered(const OvTestApplication& app, const OvDefNode* pDef)
{
    return std::find(app.m_RegisteredDefs.begin(), app.m_RegisteredDefs.end(), pDef) != app.m_RegisteredDefs.end();
}

using OvDefFileNodeTest = OvImageFileFixture;

TEST_F(OvDefFileNodeTest, TheRootIsNamedAfterItsFileListedAndCarriesTheRequestFlags)
{
    OvImageWriter writer;
    writer.m_uiLoadFlags = 0x1000;
    writer.AddHeader(Header("Rock"));
    const std::string name = Write(writer, "Cave");
    const std::string rootName = (m_Folder / "Cave").string();

    // Request flag 0x4 turns on 0x8000 in the root's extended flags and 0x8 turns on 0x4000; 0x20
    // and 0x100 add nothing there. The last row, 0x12C, therefore gives 0xC000.
    const struct
    {
        uint32_t m_uiFlags;
        uint32_t m_uiExt;
    } cases[] = {{0x0, 0x0}, {0x4, 0x8000}, {0x8, 0x4000}, {0x4 | 0x8 | 0x20 | 0x100, 0xC000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_uiFlags);
        OvDefFileNode* pRoot = Load(name, c.m_uiFlags);
        ASSERT_NE(pRoot, nullptr);
        EXPECT_STREQ(pRoot->GetName(), rootName.c_str());
        OvDefNode* pListed = m_pFiles->FindDefNodeByName(rootName.c_str());
        EXPECT_EQ(pListed, pRoot);
        // The lookup by name hands back a reference of its own. Without this release the count
        // checked below would be 2.
        OvNodeBase::Release(pListed);
        EXPECT_NE(pRoot->m_uiBaseFlags & Bnf_CreationFromFile, 0u);
        EXPECT_NE(pRoot->m_uiBaseFlags & Bnf_FromFile, 0u);
        // The flags stored in the file and those of the request are combined: 0x1000 and 0x12C
        // give 0x112C in the last row.
        EXPECT_EQ(pRoot->GetLoadFlags(), 0x1000u | c.m_uiFlags);
        EXPECT_EQ(pRoot->m_uiExtFlags & 0xC000u, c.m_uiExt);
        EXPECT_EQ(pRoot->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
        // The class-header words come from the class record.
        EXPECT_EQ(pRoot->m_cClassId, OV_IMAGE_ROOT_CLASS_ID);
        EXPECT_EQ(pRoot->m_uiObjectSize, 336u);
        EXPECT_EQ(pRoot->GetRefCount(), 1) << "the caller's reference only";
        EXPECT_EQ(m_pFiles->m_pCurrentImage, nullptr);
        // The rows load the same file, so the root of this pass is let go before the next one is
        // listed under the same name.
        ReleaseAll();
    }
}

TEST_F(OvDefFileNodeTest, ChunkHeadersBuildTheDefinitionsAndTheirTree)
{
    OvImageWriter writer;
    OvPackHeader rock = Header("Rock");
    rock.m_bHasTag = true;
    rock.m_Tag = "Stone";
    rock.m_Attributes.push_back(OvPackAttribute::Float("m_fScale", 2.0f));
    writer.AddHeader(rock);
    // Parents by index: Pebble and Sand name header 0, Rock, and Dust names header 2, Sand. Rock
    // thus gets Pebble as first child with Sand as its sibling, and Dust hangs under Sand.
    writer.AddHeader(Header("Pebble", 0));
    writer.AddHeader(Header("Sand", 0));
    writer.AddHeader(Header("Dust", 2));
    OvDefFileNode* pRoot = Load(Write(writer, "Tree"));
    ASSERT_NE(pRoot, nullptr);

    ASSERT_EQ(pRoot->GetDefinitionCount(), 4u);
    ASSERT_EQ(pRoot->GetChunkHeaderCount(), 4u);
    const char* apcNames[] = {"Rock", "Pebble", "Sand", "Dust"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        OvDefNode* pDef = pRoot->GetDefinitionAt(i);
        ASSERT_NE(pDef, nullptr);
        EXPECT_STREQ(pDef->GetName(), apcNames[i]);
        // Header and definition point at each other, so both directions are checked; a release has
        // to cut both.
        EXPECT_EQ(pDef->GetChunkHeader(), pRoot->GetChunkHeader(i));
        EXPECT_EQ(pRoot->GetChunkHeader(i)->m_pDefNode, pDef);
        EXPECT_NE(pDef->m_uiBaseFlags & Bnf_CreationFromFile, 0u);
        // Constructed and AsyncOutOfService must both be off by the time the load returns.
        EXPECT_EQ(pDef->m_uiBaseFlags & Bnf_Constructed, 0u);
        EXPECT_EQ(pDef->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
    }
    OvDefNode* pRock = pRoot->GetDefinitionAt(0);
    EXPECT_STREQ(pRock->GetTag(), "Stone");
    EXPECT_EQ(pRock->GetFirstChildDef(), pRoot->GetDefinitionAt(1));
    EXPECT_EQ(pRoot->GetDefinitionAt(1)->GetNextSiblingDef(), pRoot->GetDefinitionAt(2));
    EXPECT_EQ(pRoot->GetDefinitionAt(3)->GetParentDef(), pRoot->GetDefinitionAt(2));
    EXPECT_EQ(pRoot->GetFirstChunkHeader(), pRoot->GetChunkHeader(0));

    // The attribute chunks stay in the image and are never the node's to free.
    ASSERT_NE(pRock->m_pAttributeChunks, nullptr);
    EXPECT_STREQ(pRock->m_pAttributeChunks->GetName(), "m_fScale");
    EXPECT_TRUE(pRock->m_pAttributeChunks->IsInImage());
    EXPECT_TRUE(HasRegistered(m_App, pRock));
}

TEST_F(OvDefFileNodeTest, AHeaderStoringFromFileStillBuildsADefinitionThatOwnsItsName)
{
    // The loader decides FromFile: taken from the header, the definition kept the
    // name its class gave it (never freed) and never took the header's.
    OvImageWriter writer;
    OvPackHeader rock = Header("Rock");
    // The stored word has both FromFile and Enabled set. The loader has to drop the first and keep
    // the second, which the last two checks tell apart.
    rock.m_uiBaseFlags = 0x40080383u;
    writer.AddHeader(rock);
    testing::internal::CaptureStderr();
    OvDefFileNode* pRoot = Load(Write(writer, "FromFile"));
    // The capture ends before the first assertion, because a failing ASSERT returns at once and
    // would leave stderr captured.
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_NE(report.find("chunk header Rock: its stored FromFile flag is ignored"), std::string::npos) << report;
    OvDefNode* pRock = pRoot->GetDefinitionAt(0);
    ASSERT_NE(pRock, nullptr);
    EXPECT_STREQ(pRock->GetName(), "Rock");
    EXPECT_EQ(pRock->m_uiBaseFlags & Bnf_FromFile, 0u);
    EXPECT_NE(pRock->m_uiBaseFlags & Bnf_Enabled, 0u) << "the header's other flags still apply";
}

TEST_F(OvDefFileNodeTest, AHeaderWhoseClassCannotBeBoundIsSkippedAndTheRestLoad)
{
    OvImageWriter writer;
    OvPackHeader unknown = Header("Ghost");
    unknown.m_cClassId = OvMakeClassId("OqZZ");
    writer.AddHeader(unknown);
    writer.AddHeader(Header("Pebble", 0));
    OvDefFileNode* pRoot = Load(Write(writer, "Skip"));
    ASSERT_NE(pRoot, nullptr);
    // The skipped header keeps its place in the header table as a null entry, but the definitions
    // are packed: Pebble is header 1 and definition 0. The two indices agree only when no header
    // was skipped. Having lost its parent, Pebble becomes top-level.
    EXPECT_EQ(pRoot->GetChunkHeader(0), nullptr);
    ASSERT_EQ(pRoot->GetDefinitionCount(), 1u);
    EXPECT_STREQ(pRoot->GetDefinitionAt(0)->GetName(), "Pebble");
    EXPECT_EQ(pRoot->GetDefinitionAt(0)->GetParentDef(), nullptr);
}

TEST_F(OvDefFileNodeTest, ASecondLoadReusesTheDefinitionsByNameUnlessFlag0x20IsGiven)
{
    OvImageWriter writer;
    writer.AddHeader(Header("Rock"));
    // Points the header at data block 0, which is the block added on the next line.
    writer.m_Headers[0].m_iDataBlock = 0;
    writer.AddDataBlock(Thing(1, "first"));
    const std::string name = Write(writer, "Twice");
    // The three roots stay loaded together, which is what gives the second load a Rock to find by
    // name.
    OvDefFileNode* pFirst = Load(name);
    OvDefFileNode* pSecond = Load(name);
    OvDefFileNode* pFresh = Load(name, OV_LOAD_NO_REUSE);
    ASSERT_TRUE(pFirst && pSecond && pFresh);
    EXPECT_EQ(pSecond->GetDefinitionAt(0), pFirst->GetDefinitionAt(0));
    EXPECT_NE(pFresh->GetDefinitionAt(0), pFirst->GetDefinitionAt(0));
    EXPECT_STREQ(pFresh->GetDefinitionAt(0)->GetName(), "Rock");
    // A reused definition keeps its resource; only the fresh one loads another.
    EXPECT_NE(pFresh->GetDefinitionAt(0)->GetAssociatedNode(), nullptr);
    EXPECT_EQ(OvImageMemoryWatch::Live(), 5) << "three image blocks and two resource blocks";
}

TEST_F(OvDefFileNodeTest, ADataBlockBecomesTheResourceAfterTheLoaderStepsInOrder)
{
    OvImageWriter writer;
    writer.AddHeader(Header("Rock"));
    writer.m_Headers[0].m_iDataBlock = 0;
    writer.AddDataBlock(Thing(0x1234, "grain"));
    OvDefFileNode* pRoot = Load(Write(writer, "Data"), OV_LOAD_ROOT_EXT_8000);
    ASSERT_NE(pRoot, nullptr);

    OvDefNode* pRock = pRoot->GetDefinitionAt(0);
    auto* pThing = dynamic_cast<OvResImageThing*>(pRock->GetAssociatedNode());
    ASSERT_NE(pThing, nullptr);
    // The whole log is compared, so a step that is missing, repeated or moved fails the test.
    EXPECT_EQ(OvResImageThing::s_Log,
              (std::vector<std::string>{"relocate", "notify", "runtime", "loaded", "capture", "reset"}));
    EXPECT_EQ(pThing->m_uiValue, 0x1234u);
    EXPECT_STREQ(pThing->m_pcText, "grain");
    EXPECT_STREQ(pThing->GetName(), "ThingData");
    EXPECT_EQ(pThing->GetDefinition(), pRock);
    // The loader keeps no reference of its own, so releasing the definition is enough to let the
    // resource go.
    EXPECT_EQ(pThing->GetRefCount(), 1) << "the definition's reference";
    EXPECT_NE(pThing->m_uiBaseFlags & Bnf_FromFile, 0u);
    EXPECT_EQ(pThing->m_cClassId, OV_TEST_THING_CLASS_ID);
    EXPECT_EQ(pThing->m_uiExtFlags & 0xC000u, 0x8000u) << "taken from the root";
    // While the data block loaded, the root held its own file again and was the
    // current image.
    EXPECT_NE(pThing->m_pNotifiedFile, nullptr);
    EXPECT_TRUE(pThing->m_bFileHeldByRoot);
    EXPECT_EQ(pThing->m_pImageAtRuntimeData, pRoot);
    // The root has closed its file by the time the load returns, although it still held it while
    // the block was being read.
    EXPECT_EQ(pRoot->GetOpenImageFile(), nullptr);
}

TEST_F(OvDefFileNodeTest, ADataBlockWhoseClassCannotBeBoundIsDroppedAndItsDefinitionStaysOutOfTheTree)
{
    OvImageWriter writer;
    writer.AddHeader(Header("Rock"));
    writer.AddHeader(Header("Pebble", 0));
    // Pebble differs from the definitions of the tree test in naming a data block. Those were
    // linked to their parents without one, so it is the failed block that keeps Pebble from being
    // linked under Rock. It still holds its place in the definition list.
    writer.m_Headers[1].m_iDataBlock = 0;
    OvPackDataBlock unknown;
    unknown.m_cClassId = OvMakeClassId("OqZZ");
    writer.AddDataBlock(unknown);
    OvDefFileNode* pRoot = Load(Write(writer, "Drop"));
    ASSERT_NE(pRoot, nullptr);
    OvDefNode* pPebble = pRoot->GetDefinitionAt(1);
    EXPECT_EQ(pPebble->GetAssociatedNode(), nullptr);
    EXPECT_EQ(pPebble->GetParentDef(), nullptr);
    EXPECT_EQ(OvImageMemoryWatch::Live(), 1) << "only the image block stays";
}

TEST_F(OvDefFileNodeTest, AResourceThatAnswersAnotherSharesItAndItsOwnBlockGoes)
{
    OvResImageThing shared;
    // The object lives on the stack, so it is marked static before the loader takes references to
    // it; releasing them must not delete it.
    shared.m_uiExtFlags |= Bnf_Static;
    OvResImageThing::s_pShareWith = &shared;
    OvImageWriter writer;
    writer.AddHeader(Header("Rock"));
    writer.m_Headers[0].m_iDataBlock = 0;
    writer.AddDataBlock(Thing(5, "own"));
    OvDefFileNode* pRoot = Load(Write(writer, "Shared"));
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetDefinitionAt(0)->GetAssociatedNode(), &shared);
    EXPECT_EQ(shared.GetDefinition(), pRoot->GetDefinitionAt(0));
    // The image block is the one left. The block read for this definition was freed when the
    // shared resource took its place.
    EXPECT_EQ(OvImageMemoryWatch::Live(), 1);
    // The definition refers to the local object, so the images have to go before it leaves scope.
    // The static pointer is cleared for the same reason, as it would carry over into later tests.
    ReleaseAll();
    OvResImageThing::s_pShareWith = nullptr;
}

TEST_F(OvDefFileNodeTest, ATextureEqualToALoadedOneIsDroppedAndItsMemoryFreed)
{
    OvResTestTexture loaded;
    loaded.m_uiExtFlags |= Bnf_Static;
    // Key 7 equals the first block and not the second, which holds 8, so one texture is replaced
    // by the loaded one and the other stays.
    loaded.m_uiKey = 7;
    OvTestTextureManager::s_pLoaded = &loaded;
    OvImageWriter writer;
    writer.AddHeader(Header("Same"));
    writer.m_Headers[0].m_iDataBlock = 0;
    writer.AddDataBlock(Texture(7));
    writer.AddHeader(Header("Other"));
    writer.m_Headers[1].m_iDataBlock = 1;
    writer.AddDataBlock(Texture(8));

    // The counter is static and keeps running across tests, so the check compares with its value
    // before the load.
    const int iDestroyed = OvResTestTexture::s_iDestroyed;
    OvDefFileNode* pRoot = Load(Write(writer, "Textures"));
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetDefinitionAt(0)->GetAssociatedNode(), &loaded);
    auto* pOther = dynamic_cast<OvResTestTexture*>(pRoot->GetDefinitionAt(1)->GetAssociatedNode());
    ASSERT_NE(pOther, nullptr);
    EXPECT_EQ(pOther->m_uiKey, 8u);
    EXPECT_EQ(OvResTestTexture::s_iDestroyed, iDestroyed + 1);
    EXPECT_EQ(OvImageMemoryWatch::Live(), 2) << "the image and the texture that stayed";
    // The first definition refers to the local texture, so the release comes before that object
    // ends.
    ReleaseAll();
    OvTestTextureManager::s_pLoaded = nullptr;
}

// Headers: 0 window "Main"; 1 scene "Menu" under it; 2 top-level scene "World";
// 3 plain "Prop" under World; 4 plain "Box"; 5 scene "Hidden" under Box.
OvImageWriter WindowsAndScenes()
{
    // The tests address these definitions by position, both as parents and in their checks. A
    // header inserted in the middle would shift them, so new ones belong at the end.
    OvImageWriter writer;
    writer.AddHeader(Header("Main", -1, OV_WINDOW_DEF_CLASS_ID));
    writer.AddHeader(Header("Menu", 0, OV_SCENE_DEF_CLASS_ID));
    writer.AddHeader(Header("World", -1, OV_SCENE_DEF_CLASS_ID));
    writer.AddHeader(Header("Prop", 2, kPlainDef));
    writer.AddHeader(Header("Box", -1, kPlainDef));
    writer.AddHeader(Header("Hidden", 4, OV_SCENE_DEF_CLASS_ID));
    return writer;
}

// Supplies the written file, a parent window and an attach node. The tests choose which of these
// to pass to the load.
class OvDefFileNodeInstanceTest : public OvImageFileFixture
{
protected:
    void SetUp() override
    {
        OvImageFileFixture::SetUp();
        OvImageWriter writer = WindowsAndScenes();
        m_Name = Write(writer, "Level");
        m_pWindow = new OvTestSgWindowNode;
        // The fixture holds a reference of its own to the window and the attach node, so both are
        // still valid in TearDown whatever the load and the release did with them.
        m_pWindow->AddRef();
        m_pAttach = new OvSgNode;
        m_pAttach->AddRef();
    }
    void TearDown() override
    {
        // Runs against the order of SetUp: the scene in the out slot goes first, then the attach
        // node leaves its tree, and the base fixture is torn down last. The out slot is still null
        // when no scene was made, so Release is called with null here.
        OvNodeBase::Release(m_pOut);
        m_pOut = nullptr;
        m_pAttach->RemoveFromTree(1, 0);
        OvNodeBase::Release(m_pAttach);
        OvNodeBase::Release(m_pWindow);
        OvImageFileFixture::TearDown();
    }

    std::string m_Name;
    OvTestSgWindowNode* m_pWindow = nullptr;
    OvSgNode* m_pAttach = nullptr;
    // A scene written here by the load comes with a reference that the test owns and has to
    // release.
    OvNodeBase* m_pOut = nullptr;
};

TEST_F(OvDefFileNodeInstanceTest, WithoutBit2NoInstanceIsMade)
{
    // Window, attach node and out slot are all supplied, which shows that the load flag alone
    // decides whether instances are made.
    OvDefFileNode* pRoot = Load(m_Name, 0, m_pWindow, m_pAttach, &m_pOut);
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetImageInstanceCount(), 0u);
    EXPECT_TRUE(m_pWindow->m_Scenes.empty());
    EXPECT_EQ(m_pOut, nullptr);
}

TEST_F(OvDefFileNodeInstanceTest, ScenesGoToTheirWindowsDepthFirstAndTheOutSlotGetsTheScene)
{
    OvDefFileNode* pRoot = Load(m_Name, OV_LOAD_MAKE_INSTANCES, m_pWindow, m_pAttach, &m_pOut);
    ASSERT_NE(pRoot, nullptr);

    // Main's window instance, Menu's scene (no children), World's scene and its Prop.
    ASSERT_EQ(pRoot->GetImageInstanceCount(), 4u);
    // Instances are numbered as they are made, parents before children. Main, Menu, World and Prop
    // get 0 to 3, which here happen to equal their definition indices; Box and Hidden get none.
    auto* pMain = dynamic_cast<OvTestSgWindowNode*>(pRoot->GetImageInstanceAt(0));
    OvSgNode* pMenu = pRoot->GetImageInstanceAt(1);
    OvSgNode* pWorld = pRoot->GetImageInstanceAt(2);
    OvSgNode* pProp = pRoot->GetImageInstanceAt(3);
    ASSERT_NE(pMain, nullptr);
    EXPECT_EQ(pMain->GetDefinition(), pRoot->GetDefinitionAt(0));
    EXPECT_EQ(pMenu->GetDefinition(), pRoot->GetDefinitionAt(1));
    EXPECT_EQ(pWorld->GetDefinition(), pRoot->GetDefinitionAt(2));
    EXPECT_EQ(pProp->GetDefinition(), pRoot->GetDefinitionAt(3));
    // Prop is an ordinary child in the scene's tree, whereas Menu and World are handed to a
    // window's scene list.
    EXPECT_EQ(pProp->GetParent(), pWorld);

    EXPECT_EQ(pMain->m_Scenes, std::vector<OvSgNode*>{pMenu}) << "a scene under a window goes to its instance";
    EXPECT_EQ(m_pWindow->m_Scenes, std::vector<OvSgNode*>{pWorld}) << "a top-level scene goes to the parent";
    // The attach node was passed too, but a parent window takes precedence over it.
    EXPECT_EQ(m_pAttach->GetFirstChild(), nullptr);
    // Menu's scene is made earlier, so a caller that wants it has to look it up in the root; the
    // slot holds one scene.
    EXPECT_EQ(m_pOut, pWorld) << "the last scene made";
    // Box makes no instance, so the walk does not reach the scene below it.
    EXPECT_TRUE(pRoot->GetDefinitionAt(5)->GetInstanceCount() == 0) << "a scene under a plain definition";

    for (uint32_t i = 0; i < 4; ++i)
    {
        OvSgNode* pInstance = pRoot->GetImageInstanceAt(i);
        EXPECT_NE(pInstance->m_uiBaseFlags & Bnf_AutoInstance, 0u);
        EXPECT_EQ(pInstance->m_uiBaseFlags & Bnf_Constructed, 0u);
        EXPECT_EQ(pInstance->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
    }
    for (uint32_t i = 0; i < pRoot->GetDefinitionCount(); ++i)
        EXPECT_EQ(pRoot->GetDefinitionAt(i)->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
}

TEST_F(OvDefFileNodeInstanceTest, WithoutAWindowTheAttachNodeAdoptsTheScene)
{
    OvImageWriter writer;
    writer.AddHeader(Header("World", -1, OV_SCENE_DEF_CLASS_ID));
    // The same top-level scene as before, now with a null window: it becomes a child of the attach
    // node, and the out slot is filled all the same.
    OvDefFileNode* pRoot = Load(Write(writer, "Lone"), OV_LOAD_MAKE_INSTANCES, nullptr, m_pAttach, &m_pOut);
    ASSERT_NE(pRoot, nullptr);
    ASSERT_EQ(pRoot->GetImageInstanceCount(), 1u);
    EXPECT_EQ(m_pAttach->GetFirstChild(), pRoot->GetImageInstanceAt(0));
    EXPECT_EQ(m_pOut, pRoot->GetImageInstanceAt(0));
}

TEST_F(OvDefFileNodeInstanceTest, DeleteRuntimeDataLetsDefinitionsAndInstancesGoAndTheImageIsFreedOnce)
{
    OvImageWriter writer = WindowsAndScenes();
    // Gives World an attribute chunk in the image, so that the check for a cleared pointer further
    // down has something to clear.
    writer.m_Headers[2].m_Attributes.push_back(OvPackAttribute::Float("m_fFog", 1.0f));
    OvDefFileNode* pRoot = Load(Write(writer, "Release"), OV_LOAD_MAKE_INSTANCES, m_pWindow, m_pAttach, &m_pOut);
    ASSERT_NE(pRoot, nullptr);
    OvDefNode* pWorldDef = pRoot->GetDefinitionAt(2);
    OvSgNode* pProp = pRoot->GetImageInstanceAt(3);
    // Extra references keep the definition and the instance alive past the release, otherwise the
    // checks below would read freed nodes.
    pWorldDef->AddRef();
    pProp->AddRef();
    ASSERT_TRUE(HasRegistered(m_App, pWorldDef));

    // This empties the root but does not destroy it. Its block stays until ReleaseAll, so the
    // accessors can still be called.
    pRoot->DeleteRuntimeData();
    EXPECT_EQ(pRoot->GetDefinitionCount(), 0u);
    EXPECT_EQ(pRoot->GetImageInstanceCount(), 0u);
    EXPECT_EQ(pRoot->GetName(), nullptr);
    EXPECT_FALSE(HasRegistered(m_App, pWorldDef));
    EXPECT_EQ(pProp->GetParent(), nullptr) << "instances leave their trees";
    // An index past the end answers null, here with the list already empty.
    EXPECT_EQ(pRoot->GetDefinitionAt(3), nullptr);
    // What outlives the root keeps nothing of its image.
    EXPECT_EQ(pWorldDef->m_pAttributeChunks, nullptr);
    EXPECT_EQ(pWorldDef->GetChunkHeader(), nullptr);
    EXPECT_EQ(pWorldDef->GetFirstChildDef(), nullptr);
    OvNodeBase::Release(pProp);
    OvNodeBase::Release(pWorldDef);

    // The parent window and the out slot let the scene go too.
    OvNodeBase::Release(m_pOut);
    // Cleared so that TearDown does not release the same reference again.
    m_pOut = nullptr;
    // The window's scene list still holds World's scene and has to drop it, or the scene would
    // outlive the image it came from.
    m_pWindow->DeleteRuntimeData();
    // Emptied first, so that the count covers just the frees made by ReleaseAll. The root is
    // compared as an address afterwards and not read.
    m_App.m_FreedImages.clear();
    ReleaseAll();
    EXPECT_EQ(std::count(m_App.m_FreedImages.begin(), m_App.m_FreedImages.end(), pRoot), 1);
    EXPECT_EQ(OvImageMemoryWatch::Live(), 0);
}

TEST_F(OvDefFileNodeInstanceTest, CollectingTakesAReferenceForEveryNodeOfTheClassDefinitionsFirst)
{
    OvDefFileNode* pRoot = Load(m_Name, OV_LOAD_MAKE_INSTANCES, m_pWindow, m_pAttach, &m_pOut);
    ASSERT_NE(pRoot, nullptr);
    OvDefNode* pMenuDef = pRoot->GetDefinitionAt(1);
    // Taken as a baseline, since the root and other holders already have references to this
    // definition.
    const int32_t iCount = pMenuDef->GetRefCount();

    OvCollectedNodes list;
    // Menu, World and Hidden are definitions 1, 2 and 5. They are listed in that order, so entry 2
    // is Hidden.
    EXPECT_EQ(pRoot->CollectNodesByClassId(&list, OV_SCENE_DEF_CLASS_ID), 3u);
    EXPECT_EQ(list.Get(0), pMenuDef);
    EXPECT_EQ(list.Get(2), pRoot->GetDefinitionAt(5));
    EXPECT_EQ(pMenuDef->GetRefCount(), iCount + 1);
    // Instances follow the definitions; the capacity grows 0, 4, 6.
    EXPECT_EQ(pRoot->CollectNodesByClassId(&list, OvTestSgSceneNode::s_Rtti.GetClassId()), 5u);
    EXPECT_EQ(list.Get(3), pRoot->GetImageInstanceAt(1));
    EXPECT_EQ(list.Get(4), pRoot->GetImageInstanceAt(2));
    EXPECT_EQ(list.m_uiCapacity, 6u);
    // Scene nodes are instances and not definitions, so this adds nothing and the total stays 5.
    EXPECT_EQ(pRoot->CollectDefinitionsByClassId(&list, OvTestSgSceneNode::s_Rtti.GetClassId()), 5u);
    // Emptying gives back the references that collecting took, which brings the count back to the
    // baseline.
    list.Empty();
    EXPECT_EQ(pMenuDef->GetRefCount(), iCount);

    // A node that is found comes back with an added reference, which the caller must release.
    OvNodeBase* pFound = pRoot->FindInstance(pRoot->GetImageInstanceAt(2));
    EXPECT_EQ(pFound, pRoot->GetImageInstanceAt(2));
    OvNodeBase::Release(pFound);
    // The parent window was passed to the load but not made by it, so the root does not count it
    // among its instances.
    EXPECT_EQ(pRoot->FindInstance(m_pWindow), nullptr);
}
}  // namespace
