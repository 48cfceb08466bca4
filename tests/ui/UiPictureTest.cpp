// The UI end to end: a package written with the UI package writer is drawn by the
// layout view through the default prim sink and the real prim batcher into a
// 64 x 64 window, and the back-buffer target is read back. The layout (1280 x
// 720, UI scale 1) covers the whole window: layout pixel (x, y) lands at window
// pixel (x / 20, y / 11.25), rows counted from the top as the layout counts them.
//
// One picture per test: the texture manager's "Null White" outlives the test's
// GL context, so a second picture test in the process would sample a dead texture.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "UiSceneTestSupport.h"
#include "core/OvStringIdHash.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "runtime/OvTextureCreateInterface.h"
#include "ui/CustomTextureManager.h"
#include "UiPictureTestBase.h"

using namespace uitest;

namespace
{
class UiPictureTest : public UiPictureTestBase
{
protected:
    void TearDown() override
    {
        if (m_pNode)
            m_pNode->m_Submit = nullptr;
        for (UiPackage*& p : m_Packages)
        {
            OvSpinLockGuard guard(ChunkHandlerLock);
            FreeUiPackage(p);
        }
        UiPictureTestBase::TearDown();
    }
    UiPackage* Load(const OvUiPackageWriter& writer)
    {
        const std::string path = m_Folder / ("P" + std::to_string(m_Packages.size()));
        Write(writer, path);
        UiPackage* pPackage = OpenUiPackage(path, nullptr);
        OvSpinLockGuard guard(ChunkHandlerLock);
        EXPECT_TRUE(LinkUiPackage(pPackage));
        m_Packages.push_back(pPackage);
        return pPackage;
    }
    // Each frame the window renders draws the objects, in order.
    void DrawEachFrame(std::vector<uint32_t> ids)
    {
        m_pNode->m_Submit = [ids] {
            for (uint32_t id : ids)
                if (CObjectEntry* p = ObjectManager::Get().Find(id))
                    p->Draw();
        };
    }
    TempFolder m_Folder{"UiPictureTest"};
    std::vector<UiPackage*> m_Packages;
};

OvUiTrack Box(const char* pcName, float fX, float fY, float fW, float fH, std::array<uint8_t, 4> colour)
{
    OvUiKey key = Key(0);
    key.m_fX = fX / 1280.0f;
    key.m_fY = fY / 720.0f;
    std::memcpy(key.m_aucColour, colour.data(), 4);
    OvUiTrack track = Track(pcName, {key});
    track.m_fWidth = fW / 1280.0f;
    track.m_fHeight = fH / 720.0f;
    return track;
}

OvUiObject Quad(uint32_t uiId, const char* pcTrack, uint32_t uiBlend = 0, const char* pcTexture = nullptr)
{
    OvUiObject o = Object(uiId, "TXTR", pcTrack, 50);
    o.m_uiBlend = uiBlend;
    o.m_uiTexture = pcTexture ? StringIdHash(pcTexture) : 0;
    return o;
}

// On a grey background (100 each way), each quad 320 x 180 layout pixels (16 x 16
// window pixels) in the top row and the row below:
//   alpha blend (200, 0, 0, 128): 200 a + 100 (1 - a) red, 100 (1 - a) green and blue;
//   additive (0, 100, 0, 128): green 100 + 100 a;
//   reverse subtract (0, 0, 60, 255): the background less the colour;
//   a DXT1 texture, opaque blue, under a white quad: blue;
//   a DXT5 texture, yellow with alpha 128, alpha blended: 255 a + 100 (1 - a) red
//   and green, 100 (1 - a) blue.
TEST_F(UiPictureTest, BlendModesTexturesAndTextGiveTheBlendEquationsColours)
{
    OvUiPackageWriter writer;
    OvUiPtexDesc textures;
    textures.m_Images.push_back(OvUiMakeDds(8, 8, OvUiDdsFormat::Dxt1, 0xFF0000FF));
    textures.m_Images.push_back(OvUiMakeDds(8, 8, OvUiDdsFormat::Dxt5, 0x80FFFF00));
    textures.m_References.push_back(OvUiTextureReference{"Dxt1", 0, false, {}, 0});
    textures.m_References.push_back(OvUiTextureReference{"Dxt5", 0, false, {}, 1});
    // The glyph page: cyan boxes; 'a' and 'b' 16 x 9 font units, advancing 32,
    // ten layout pixels a unit (8 x 8 window pixels, 16 apart).
    textures.m_Images.push_back(OvUiMakeDds(64, 64, OvUiDdsFormat::Argb32, 0xFF00FFFF));
    textures.m_References.push_back(OvUiTextureReference{"Page", 0, false, {}, 2});
    OvUiAddPtex(writer.m_Base, textures);
    OvUiFontDesc font;
    font.m_uiId = 1;
    font.m_iLineHeight = 12;
    font.m_fScaleX = 10.0f / 1280.0f;
    font.m_fScaleY = 10.0f / 720.0f;
    for (uint16_t c : {uint16_t('a'), uint16_t('b')})
    {
        OvUiGlyphDesc glyph;
        glyph.m_usCode = c;
        glyph.m_uiPage = StringIdHash("Page");
        glyph.m_usX = uint16_t(c == 'a' ? 0 : 16);
        glyph.m_usWidth = 16;
        glyph.m_usHeight = 9;
        glyph.m_sAdvance = 32;
        font.m_Glyphs.push_back(glyph);
    }
    OvUiAddFont(writer.m_Base, {font});
    OvUiAddText(writer.m_Base, {{1, "ab"}});
    OvUiObject text = Object(7, "TEXT", "Text", 50);
    text.m_uiFont = 1;
    text.m_uiString = 1;
    OvUiAddKeyFrames(writer.m_Base, {Box("Back", 0, 0, 1280, 720, {100, 100, 100, 255}),
                                     Box("Alpha", 0, 0, 320, 180, {200, 0, 0, 128}),
                                     Box("Add", 320, 0, 320, 180, {0, 100, 0, 128}),
                                     Box("Sub", 640, 0, 320, 180, {0, 0, 60, 255}),
                                     Box("Dxt1", 960, 0, 320, 180, {255, 255, 255, 255}),
                                     Box("Dxt5", 0, 360, 320, 180, {255, 255, 255, 255}),
                                     Box("Text", 640, 540, 0, 0, {255, 255, 255, 255})});
    OvUiAddObjects(writer.m_Base, {Quad(1, "Back"), Quad(2, "Alpha", 0), Quad(3, "Add", 1), Quad(4, "Sub", 2),
                                   Quad(5, "Dxt1", 0, "Dxt1"), Quad(6, "Dxt5", 0, "Dxt5"), text});
    OvUiAddScenes(writer.m_Base, {Scene(1, {1, 2, 3, 4, 5, 6, 7})});
    Load(writer);
    ASSERT_TRUE(SceneManager::Get().ActivateScene(1, true, 0));
    DrawEachFrame({1, 2, 3, 4, 5, 6, 7});
    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    const float a = 128.0f / 255.0f;
    auto mix = [a](float fSource, float fDest) { return int(std::lround(fSource * a + fDest * (1.0f - a))); };
    const struct
    {
        int x, y;
        Rgb colour;
    } aProbes[] = {
        {8, 8, Rgb{mix(200, 100), mix(0, 100), mix(0, 100)}},
        {24, 8, Rgb{100, int(std::lround(100 + 100 * a)), 100}},
        {40, 8, Rgb{100, 100, 40}},
        {56, 8, Rgb{0, 0, 255}},
        {8, 40, Rgb{mix(255, 100), mix(255, 100), mix(0, 100)}},
        // Edges: y runs down as in the layout, each box covers window pixels 0..15.
        {1, 1, Rgb{mix(200, 100), mix(0, 100), mix(0, 100)}},
        {14, 14, Rgb{mix(200, 100), mix(0, 100), mix(0, 100)}},
        {8, 17, Rgb{100, 100, 100}},
        {17, 40, Rgb{100, 100, 100}},
        {40, 40, Rgb{100, 100, 100}},
        {62, 62, Rgb{100, 100, 100}},
        // The text "ab" from (640, 540): a at window pixels 32..39, b at 48..55, rows 48..55.
        {35, 51, Rgb{0, 255, 255}},
        {51, 51, Rgb{0, 255, 255}},
        {44, 51, Rgb{100, 100, 100}},
        {35, 45, Rgb{100, 100, 100}},
        {35, 58, Rgb{100, 100, 100}},
    };
    for (const auto& probe : aProbes)
        EXPECT_TRUE(NearRgb(frame.AtFromTop(probe.x, probe.y), probe.colour))
            << probe.x << ", " << probe.y << ": " << frame.AtFromTop(probe.x, probe.y) << " not " << probe.colour;
    // The per-draw materials keep their pooled key: no UI draw takes the program
    // of a level material's key (the default 3D definition), which may light it.
    OvShaderKey level;
    level.m_auiWords[0] = OV_MATERIAL_DEFAULT_SHADER_CODE;
    for (OvShader* pShader : HeldShaders())
        EXPECT_NE(pShader->m_Key.GetDefinitionIndex(), level.GetDefinitionIndex())
            << std::hex << pShader->m_Key.m_auiWords[0];
}
}  // namespace
