// The screen package builder: an element table becomes a package whose
// objects, labels, strings and solid textures the UI runtime finds; a broken
// table is refused with the element named.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "core/OvSpinLock.h"
#include "core/OvStringIdHash.h"
#include "tools/pack/OvUiHudPackage.h"
#include "tools/pack/OvUiPackageWriter.h"
#include "tools/pack/OvUiScreenPackage.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/CTextureObject.h"
#include "ui/CustomTextureManager.h"
#include "ui/ObjectManager.h"
#include "ui/SceneManager.h"
#include "ui/UiDefaultChunkHandlers.h"
#include "ui/UiPackage.h"

namespace
{
namespace fs = std::filesystem;

class UiScreenPackageTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDefaultChunkHandlers(); }
    void TearDown() override
    {
        SceneManager::Get().DeactivateScene(StringIdHash("HUD"));
        if (m_pPackage)
        {
            OvSpinLockGuard guard(ChunkHandlerLock);
            FreeUiPackage(m_pPackage);
        }
        fs::remove_all(m_Root);
    }
    fs::path m_Root = fs::temp_directory_path() / ("ui_screen_" + std::to_string(::getpid()));
    UiPackage* m_pPackage = nullptr;
};

uint32_t Id(const char* pcText)
{
    return StringIdHash(pcText);
}
}  // namespace

TEST_F(UiScreenPackageTest, TheHudTableLoadsWithItsElementsLabelsAndStrings)
{
    std::string error;
    const std::string path = (m_Root / "Data/Common/VelaTool/HUD/HUD").string();
    ASSERT_TRUE(OvWriteUiScreenPackage(OvMakeHudScreenDesc(), path, error)) << error;
    m_pPackage = OpenUiPackage(path, nullptr);
    CheckUiPackage(m_pPackage);
    {
        OvSpinLockGuard guard(ChunkHandlerLock);
        ASSERT_TRUE(LinkUiPackage(m_pPackage));
    }
    ASSERT_TRUE(SceneManager::Get().ActivateScene(Id("HUD"), true, 0));
    for (const char* pcPath : {"HUD\\INTERACT", "HUD\\INT_ANIM_BLU", "HUD\\INT_ICON_BLUE", "HUD\\STRING_BLU",
                               "HUD\\INT_ANIM__GREEN", "HUD\\INT_ICON_GREEN", "HUD\\STRING_GREEN",
                               "HUD\\STEALTH_ICON_ANIMIN", "HUD\\STEALTH_ICON_KEYS"})
        EXPECT_NE(ObjectManager::Get().Find(Id(pcPath)), nullptr) << pcPath;
    EXPECT_NE(dynamic_cast<CTextureObject*>(ObjectManager::Get().Find(Id("HUD\\INT_ICON_BLUE"))), nullptr);
    EXPECT_NE(dynamic_cast<CTextObject*>(ObjectManager::Get().Find(Id("HUD\\STRING_GREEN"))), nullptr);

    // Labels sit at their frames: a jump to each lands there.
    const struct
    {
        const char* pcPath;
        const char* pcLabel;
        uint32_t uiFrame;
    } labels[] = {{"HUD\\STEALTH_ICON_KEYS", "YELLOW_LOOP_END", OV_HUD_YELLOW_LOOP_END},
                  {"HUD\\STEALTH_ICON_KEYS", "RED_LOOP_START", OV_HUD_RED_LOOP_START},
                  {"HUD\\INT_ANIM_BLU", "ANIMIN_END", OV_HUD_ANIMIN_END},
                  {"HUD\\INTERACT", "VESSIXPOS", OV_HUD_VESSIXPOS}};
    for (const auto& row : labels)
    {
        ASSERT_TRUE(SceneManager::Get().PlayObjectLabels(Id(row.pcPath), Id(row.pcLabel), Id(row.pcLabel), 0, false));
        EXPECT_EQ(ObjectManager::Get().Find(Id(row.pcPath))->m_uiFrame, row.uiFrame) << row.pcLabel;
    }
    ASSERT_TRUE(SceneManager::Get().SetObjectTextId(Id("HUD\\STRING_BLU"), Id("PICK_UP")));
    EXPECT_STREQ(SceneManager::Get().GetSceneString(Id("HUD"), Id("PICK_UP")), "PICK UP");
    EXPECT_GT(SceneManager::Get().MeasureTextObject(Id("HUD\\STRING_BLU")), 0) << "the small font has the glyphs";
}

TEST_F(UiScreenPackageTest, BrokenTablesAreRefusedNamingTheElement)
{
    struct Case
    {
        const char* pcName;
        void (*pfnBreak)(OvUiScreenDesc&);
        const char* pcMessage;
    };
    const Case cases[] = {
        {"unknown child", [](OvUiScreenDesc& d) { d.m_Elements[0].m_Children.push_back("HUD\\NOPE"); },
         "unknown child \"HUD\\NOPE\""},
        {"unknown root", [](OvUiScreenDesc& d) { d.m_Roots.push_back("HUD\\NOPE"); }, "unknown root \"HUD\\NOPE\""},
        {"twice", [](OvUiScreenDesc& d) { d.m_Elements.push_back(d.m_Elements[1]); }, "is listed twice"},
        {"kind", [](OvUiScreenDesc& d) { d.m_Elements[1].m_Kind = "BLOB"; }, "unknown kind \"BLOB\""},
        {"frames",
         [](OvUiScreenDesc& d) {
             d.m_Elements[0].m_Labels.push_back(d.m_Elements[0].m_Labels.back());
         },
         "two labels at frame"},
    };
    for (const Case& c : cases)
    {
        OvUiScreenDesc desc = OvMakeHudScreenDesc();
        c.pfnBreak(desc);
        OvUiPackageWriter writer;
        std::string error;
        EXPECT_FALSE(OvBuildUiScreenPackage(desc, writer, error)) << c.pcName;
        EXPECT_NE(error.find(c.pcMessage), std::string::npos) << c.pcName << ": " << error;
    }
}

TEST_F(UiScreenPackageTest, AQuadCanShowANamedTextureAndTurnAboutItsCentre)
{
    OvUiScreenDesc desc;
    desc.m_Scene = "HUD";
    OvUiScreenElement root = OvUiElement("HUD\\ROOT", "GROP");
    OvUiScreenElement plain = OvUiQuad("HUD\\PLAIN", 10.0f, 10.0f, 64.0f, 36.0f, 0xFF00FF00u, 50);
    OvUiScreenElement named = plain;
    named.m_Path = "HUD\\NAMED";
    named.m_Texture = "cell.tga";
    named.m_bCentrePivot = true;
    root.m_Children = {plain.m_Path, named.m_Path};
    desc.m_Elements = {plain, named, root};
    desc.m_Roots = {root.m_Path};
    desc.m_Textures = {{"cell.tga", 0xFFFF0000u}};
    std::string error;
    const std::string path = (m_Root / "Named/Named").string();
    ASSERT_TRUE(OvWriteUiScreenPackage(desc, path, error)) << error;
    m_pPackage = OpenUiPackage(path, nullptr);
    {
        OvSpinLockGuard guard(ChunkHandlerLock);
        ASSERT_TRUE(LinkUiPackage(m_pPackage));
    }
    ASSERT_TRUE(SceneManager::Get().ActivateScene(Id("HUD"), true, 0));
    auto* pPlain = dynamic_cast<CTextureObject*>(ObjectManager::Get().Find(Id("HUD\\PLAIN")));
    auto* pNamed = dynamic_cast<CTextureObject*>(ObjectManager::Get().Find(Id("HUD\\NAMED")));
    ASSERT_NE(pPlain, nullptr);
    ASSERT_NE(pNamed, nullptr);
    // The named quad's texture word names the package's texture; the plain
    // one keeps its colour's.
    EXPECT_EQ(pNamed->RecordWord(0x00), Id("cell.tga"));
    EXPECT_NE(pPlain->RecordWord(0x00), Id("cell.tga"));
    EXPECT_NE(pPlain->RecordWord(0x00), 0u);
    EXPECT_FLOAT_EQ(pNamed->RecordFloat(0x2c), 32.0f / 1280.0f);
    EXPECT_FLOAT_EQ(pNamed->RecordFloat(0x30), 18.0f / 720.0f);
    EXPECT_FLOAT_EQ(pPlain->RecordFloat(0x2c), 0.0f) << "the top left by default";
}
