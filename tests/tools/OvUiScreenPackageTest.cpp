// The screen package builder: an element table becomes a package whose
// objects, labels, strings and solid textures the UI runtime finds; a broken
// table is refused with the element named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "core/OvSpinLock.h"
#include "core/OvStringIdHash.h"
#include "tools/pack/OvUiFontGlyphs.h"
#include "tools/pack/OvUiHudPackage.h"
#include "tools/pack/OvUiPausePackage.h"
#include "tools/pack/OvUiPopupPackage.h"
#include "tools/pack/OvUiPackageWriter.h"
#include "tools/pack/OvUiScreenPackage.h"
#include "ui/CObjectEntry.h"
#include "ui/CTextObject.h"
#include "ui/CTextureObject.h"
#include "ui/CustomTextureManager.h"
#include "ui/ObjectManager.h"
#include "ui/SceneManager.h"
#include "ui/UiDefaultChunkHandlers.h"
#include "ui/UiFont.h"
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
    // Writes the HUD's package and loads and links it.
    void LoadHudPackage()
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
    LoadHudPackage();
    ASSERT_FALSE(HasFatalFailure());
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
        {"font",
         [](OvUiScreenDesc& d) {
             for (OvUiScreenElement& e : d.m_Elements)
                 if (e.m_Kind == "TEXT")
                     e.m_uiFont = 7;
         },
         "unknown font 7"},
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

// The packages' text is a real typeface: glyphs of their own widths and
// bearings on a page of varying coverage, kerning pairs, a body face whose
// capitals stand at least 12 layout pixels tall and a larger title face; one
// font unit is one layout pixel, so a measured text is as wide as it is drawn.
TEST_F(UiScreenPackageTest, TheTextFacesCarryTheirGlyphMetricsKerningAndPage)
{
    LoadHudPackage();
    ASSERT_FALSE(HasFatalFailure());
    const UiFont body = FindFont(OV_UI_SCREEN_BODY_FONT);
    const UiFont title = FindFont(OV_UI_SCREEN_TITLE_FONT);
    ASSERT_TRUE(body.IsValid());
    ASSERT_TRUE(title.IsValid());
    const auto glyph = [](const UiFont& font, char c) {
        const std::optional<UiGlyph> found = FindGlyph(font, uint16_t(c));
        EXPECT_TRUE(found) << c;
        return found.value_or(UiGlyph{});
    };
    EXPECT_GE(glyph(body, 'H').m_usHeight, 12);
    EXPECT_GT(glyph(title, 'H').m_usHeight, glyph(body, 'H').m_usHeight);
    EXPECT_LT(glyph(body, 'i').m_sAdvance, glyph(body, 'M').m_sAdvance);
    EXPECT_LT(glyph(body, 'i').m_usWidth, glyph(body, 'M').m_usWidth);
    // Images hang from the line top by their own offsets: a lower-case p starts
    // lower than a capital H and reaches below it.
    const UiGlyph p = glyph(body, 'p'), H = glyph(body, 'H');
    EXPECT_LT(p.m_sOffsetY, H.m_sOffsetY);
    EXPECT_GT(p.m_usHeight - p.m_sOffsetY, H.m_usHeight - H.m_sOffsetY);
    EXPECT_EQ(glyph(body, ' ').m_usHasImage, 0);
    EXPECT_LE(body.GetLineHeight(), 24) << "a line fits the layouts' 24-pixel text rows";
    EXPECT_GT(body.GetPairCount(), 0u);
    EXPECT_LT(GetKerning(body, 'V', 'A'), 0) << "A and V draw closer";
    EXPECT_EQ(FindGlyph(body, 0x4E00)->m_usCode, 0xFFFF) << "other codes draw the fallback glyph";

    // Measured widths are layout pixels: the advances and the pair between them.
    const uint16_t ausText[] = {'A', 'V', 'i', 0};
    EXPECT_EQ(MeasureTextWidth(body, ausText),
              glyph(body, 'A').m_sAdvance + GetKerning(body, 'V', 'A') + glyph(body, 'V').m_sAdvance +
                  GetKerning(body, 'i', 'V') + glyph(body, 'i').m_sAdvance);
    EXPECT_FLOAT_EQ(body.GetScaleX() * 1280.0f, 1.0f);
    EXPECT_FLOAT_EQ(body.GetScaleY() * 720.0f, 1.0f);

    // The page is the glyphs' coverage, not a solid block.
    const UiGlyph h = H;
    EXPECT_LE(h.m_usX + h.m_usWidth, kOvUiFontPageWidth);
    EXPECT_LE(h.m_usY + h.m_usHeight, kOvUiFontPageHeight);
    uint32_t uiInked = 0, uiClear = 0;
    for (uint32_t y = 0; y < h.m_usHeight; ++y)
        for (uint32_t x = 0; x < h.m_usWidth; ++x)
        {
            const uint8_t ucCoverage = kOvUiFontPage[(h.m_usY + y) * kOvUiFontPageWidth + h.m_usX + x];
            uiInked += ucCoverage > 200;
            uiClear += ucCoverage < 50;
        }
    EXPECT_GT(uiInked, 0u);
    EXPECT_GT(uiClear, uiInked) << "an H is two stems and a bar, its middle open";
}

// A pop-up comes up over the pause screen: its backdrop is opaque and draws after
// every element of the pause screen (a lower priority draws later), and its
// texts after its backdrop, so the entries behind never show through.
TEST_F(UiScreenPackageTest, PopUpBackdropsHideThePauseScreenBehindThem)
{
    const OvUiScreenDesc pause = OvMakePauseScreenDesc();
    const OvUiScreenDesc popup = OvMakePopupScreenDesc();
    uint32_t uiPauseLast = 1000;
    for (const OvUiScreenElement& e : pause.m_Elements)
        if (e.m_Kind != "GROP" && e.m_Path != "PAUSED\\PAUSEOUT_LOGO")
            uiPauseLast = std::min(uiPauseLast, e.m_uiPriority);
    const auto find = [&](const char* pcPath) -> const OvUiScreenElement& {
        for (const OvUiScreenElement& e : popup.m_Elements)
            if (e.m_Path == pcPath)
                return e;
        ADD_FAILURE() << pcPath;
        return popup.m_Elements.front();
    };
    for (const char* pcBack : {"POPUP\\GENERIC_BACK", "POPUP\\TUTS_BACK"})
    {
        EXPECT_EQ(find(pcBack).m_uiColour >> 24, 0xFFu) << pcBack;
        EXPECT_LT(find(pcBack).m_uiPriority, uiPauseLast) << pcBack;
        EXPECT_GE(find(pcBack).m_uiPriority, 10u) << pcBack << " stays in the screens' draw bucket";
    }
    for (const char* pcText : {"POPUP\\HEADER_GENERIC", "POPUP\\STRING_GENERIC", "POPUP\\PC_STRING_BTN01",
                               "POPUP\\STRING_TUT01", "POPUP\\HEADER_TUTORIALS"})
        EXPECT_LT(find(pcText).m_uiPriority, find("POPUP\\GENERIC_BACK").m_uiPriority) << pcText;
}
