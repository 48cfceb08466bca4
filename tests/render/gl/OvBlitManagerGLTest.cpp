// The OpenGL blit manager: its materials, the quad drawer, fills, blits, copies
// and the copy to the window, drawn for real with 2D cache programs and read back.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "OvGLTestContext.h"
#include "OvTestWindowSupport.h"
#include "OvTextureTestFixture.h"
#include "platform/CocoaGame.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLBlitManager.h"
#include "render/gl/OvGLRenderBackEnd.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvWindowManager.h"
#include "tools/pack/OvPackShaderCache.h"

namespace
{
// The immediate-mode calls of a quad, recorded on top of the driver.
struct QuadCall
{
    std::string m_Name;
    std::vector<float> m_Values;
};
// One list shared by all recorders, emptied whenever a recorder is constructed.
std::vector<QuadCall> g_QuadCalls;
// The entry points the Rec functions forward to, so that a recorded quad is still drawn and its
// pixels can be read back.
OvGLEntryPoints g_Driver;

void APIENTRY RecBegin(GLenum e)
{
    g_QuadCalls.push_back({"glBegin", {float(e)}});
    g_Driver.Begin(e);
}
void APIENTRY RecVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    g_QuadCalls.push_back({"glVertex", {x, y, z}});
    g_Driver.Vertex3f(x, y, z);
}
void APIENTRY RecTexCoord2f(GLfloat u, GLfloat v)
{
    g_QuadCalls.push_back({"glTexCoord", {u, v}});
    g_Driver.TexCoord2f(u, v);
}
void APIENTRY RecColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    g_QuadCalls.push_back({"glColor", {r, g, b, a}});
    g_Driver.Color4f(r, g, b, a);
}

// While one is alive, the four quad calls in the OvGL() table go to the Rec functions, which note
// the arguments in g_QuadCalls and then call the driver through g_Driver.
class QuadRecorder
{
public:
    // Recorders may nest: only the outermost takes the driver's entry points, and
    // each puts back what it found.
    QuadRecorder()
    {
        m_Saved = OvGL();
        // An inner recorder finds the Rec functions already in the table. Copying them into
        // g_Driver would make RecBegin call itself without end.
        if (s_iDepth++ == 0)
            g_Driver = OvGL();
        // This also drops what an outer recorder has gathered, so results needed from it must be
        // taken with Named before a nested one is made.
        g_QuadCalls.clear();
        OvGLEntryPoints& gl = OvGL();
        gl.Begin = &RecBegin;
        gl.Vertex3f = &RecVertex3f;
        gl.TexCoord2f = &RecTexCoord2f;
        gl.Color4f = &RecColor4f;
    }
    ~QuadRecorder()
    {
        OvGLEntryPoints& gl = OvGL();
        // Puts back just the four replaced entries, so a change made to any other entry in the
        // meantime survives.
        gl.Begin = m_Saved.Begin;
        gl.Vertex3f = m_Saved.Vertex3f;
        gl.TexCoord2f = m_Saved.TexCoord2f;
        gl.Color4f = m_Saved.Color4f;
        --s_iDepth;
    }
    QuadRecorder(const QuadRecorder&) = delete;
    QuadRecorder& operator=(const QuadRecorder&) = delete;
    // Returns copies in call order, which stay valid after a later recorder empties the list.
    std::vector<QuadCall> Named(const std::string& name) const
    {
        std::vector<QuadCall> out;
        for (const QuadCall& call : g_QuadCalls)
            if (call.m_Name == name)
                out.push_back(call);
        return out;
    }

private:
    static inline int s_iDepth = 0;
    OvGLEntryPoints m_Saved;
};

struct Pixel
{
    int r, g, b, a;
};

// Runs a blit manager of its own, m_Blits, against a real context, with shader programs written to
// a temporary folder. SetUp creates the manager's materials before the programs, because the
// programs are filed under the blit material's key. TearDown undoes the GL, shader and folder
// changes only if a context was acquired.
class BlitGLTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        std::string message;
        if (!OvGLTestContext::Acquire(message))
            return;   // each test skips through OV_REQUIRE_GL
        m_bGL = true;
        if (!m_pManager->GetNullWhite())
        {
            ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
        }
        // The material state cache is process wide, so it starts from its defaults here and does
        // not carry over what an earlier test left in it.
        OvGetGLMaterialState() = GLMaterialStateCache();
        OvSetCurrentInstanceRecord(nullptr);
        InitGLState();
        m_Blits.m_uiExtFlags |= Bnf_Static;
        ASSERT_EQ(m_Blits.CreateRuntimeData(), 1);
        ASSERT_NE(m_Blits.GetBlitMaterial(), nullptr);
        WriteBlitPrograms();
        // Kept because the window test changes the mode's width and height in this shared
        // configuration.
        m_Saved = *CocoaGame_GetVideoConfig();
    }
    void TearDown() override
    {
        if (m_bGL)
        {
            *CocoaGame_GetVideoConfig() = m_Saved;
            m_Blits.DeleteRuntimeData();
            // Binds the window's framebuffer and lets go of the current targets before the base
            // fixture tears down.
            OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            OvWindowManager::ReleaseCurrentTargets();
            // The cache block is emptied before the definition tables are rebuilt, so that the
            // programs of this test do not stay behind for the next one.
            OvGetShaderCacheBlock().m_uiCount = 0;
            OvGetShaderManager().Clear();
            OvGetShaderManager().BuildShaderDefinitionTables();
            RestoreMaterialGLState();
            OvGL().Disable(GL_VERTEX_PROGRAM_ARB);
            OvGL().Disable(GL_FRAGMENT_PROGRAM_ARB);
            OvGetGLMaterialState() = GLMaterialStateCache();
            // Goes back to the saved folder first, since the temporary one is the working folder
            // until then. The error code overload keeps a failed removal from throwing.
            std::filesystem::current_path(m_SavedFolder);
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
        }
        TextureTest::TearDown();
    }

    // Cache programs for the keys the blit material draws with: as made, and
    // with the fill state's core-list key.
    void WriteBlitPrograms()
    {
        // The cache is addressed by the relative path Data/ShaderCache, so the working folder has
        // to move for the files to be written and found there.
        m_SavedFolder = std::filesystem::current_path();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_Folder = std::filesystem::temp_directory_path() / ("ovblitgl-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder / "Data/ShaderCache");
        std::filesystem::current_path(m_Folder);
        // A copy, so clearing a bit below does not change the material's own key.
        OvShaderKey key = m_Blits.GetBlitMaterial()->m_Key;
        std::string error;
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, OvGetShaderCacheQualityLevel(), 0,
                                              kTest2DVertexProgram, kTest2DFragmentProgram, &error))
                << error;
            // The first pass writes the key as made, the second the same key with bit 0 of word 0
            // cleared: a word ending in binary 101 would end in 100.
            key.m_auiWords[0] &= ~1u;
        }
        // Loading comes after both writes so that it sees both programs, and the tables are
        // rebuilt after that.
        LoadShaderCache();
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
    }

    OvDefRenderTargetTextureNode* MakeTarget(const char* pcName, uint32_t uiSize)
    {
        // The target is square. The result is null if the manager returns a node of another class.
        return dynamic_cast<OvDefRenderTargetTextureNode*>(
            Hold(m_pManager->CreateTexture(pcName, uiSize, uiSize, 1 | 0x2000, 1, nullptr, nullptr)));
    }
    // A 2 x 2 texture of RGBA bytes; rows bottom up as OpenGL stores them.
    // The texture reads its pixels when it is first bound: the fixture keeps them.
    OvDefTextureNode* MakeTexture(const char* pcName, const std::vector<uint8_t>& pixels)
    {
        // Adding to the end of a deque leaves its existing elements in place, and no kept vector
        // is changed later, so the pointer handed to Make stays good for the fixture's lifetime.
        const std::vector<uint8_t>& kept = m_Pixels.emplace_back(pixels);
        return Make(pcName, 2, 2, 5, 1, kept.data(), 0, uint32_t(kept.size()));
    }
    // Leaves pTarget as the bound target after clearing it, which the blit without a target relies
    // on.
    static void ClearTarget(OvDefRenderTargetTextureNode* pTarget, OvRGBA colour)
    {
        pTarget->BeginRender(0);
        pTarget->Clear(1, colour);
    }
    // Reads a pixel of whatever frame buffer is bound (GL y up).
    static Pixel ReadPixel(int32_t iX, int32_t iY)
    {
        uint8_t ab[4] = {};
        OvGL().ReadPixels(iX, iY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, ab);
        return {ab[0], ab[1], ab[2], ab[3]};
    }
    static Pixel ReadTargetPixel(OvDefRenderTargetTextureNode* pTarget, int32_t iX, int32_t iY)
    {
        // The binding is saved and put back so that reading a target in the middle of a test does
        // not change what later draws or binding checks see.
        GLint iBound = 0;
        OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
        OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, pTarget->m_uiFramebuffer);
        const Pixel pixel = ReadPixel(iX, iY);
        OvGL().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(iBound));
        return pixel;
    }

    // Tells TearDown whether SetUp got as far as having a context.
    bool m_bGL = false;
    std::deque<std::vector<uint8_t>> m_Pixels;
    OvBlitManager m_Blits;
    CocoaGameVideoConfig m_Saved;
    std::filesystem::path m_SavedFolder;
    std::filesystem::path m_Folder;
};

// Evaluates its argument once, since that is often a GL read, and allows each channel to be off by
// one for 8-bit rounding. The do-while form makes it a single statement, so it can be the body of
// a loop without braces.
#define EXPECT_PIXEL(pixel, R, G, B, A)                                               \
    do                                                                                \
    {                                                                                 \
        const Pixel ovP = (pixel);                                                    \
        EXPECT_NEAR(ovP.r, R, 1);                                                     \
        EXPECT_NEAR(ovP.g, G, 1);                                                     \
        EXPECT_NEAR(ovP.b, B, 1);                                                     \
        EXPECT_NEAR(ovP.a, A, 1);                                                     \
    } while (0)
}  // namespace

TEST_F(BlitGLTest, ThePlatformClassIsTheSingletonAndMakesMaterialsReadyForBlits)
{
    OV_REQUIRE_GL();
    EXPECT_EQ(OvBlitManager::s_Rtti.GetClassId(), OvMakeClassId("OBLM"));
    EXPECT_EQ(OvBlitManager::s_Rtti.GetKind(), int32_t(OV_CLASS_KIND_MANAGER));
    ASSERT_NE(OvBlitManager::Get(), nullptr);
    EXPECT_STREQ(OvBlitManager::Get()->GetName(), "OvBlitManager");
    EXPECT_STREQ(OvBlitManager::s_Rtti.m_pcCategory, "Sfx");
    EXPECT_EQ(OvBlitManager::Get()->m_iPriority, -600);

    for (uint32_t i = 0; i < 2; ++i)
    {
        // Both materials must come out alike: one empty stage, and the same blend, alpha test and
        // depth settings.
        auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(m_Blits.GetMaterial(i));
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pMaterial->GetStageCount(), 1u);
        EXPECT_EQ(pMaterial->GetStageTexture(0), nullptr);
        EXPECT_EQ(pMaterial->m_Key.GetDefinitionIndex(), 4u);
        const uint32_t uiState = pMaterial->m_BasicState_m_uiState;
        EXPECT_EQ(uiState & (OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST), OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST);
        EXPECT_EQ(pMaterial->GetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3), 7u);
        EXPECT_EQ(pMaterial->GetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5), 2u);
        // Bits the blits do not own keep the material default.
        EXPECT_EQ(uiState & OV_MS_CULL_MASK, OV_MATERIAL_DEFAULT_STATE & OV_MS_CULL_MASK);
        EXPECT_EQ(uiState & OV_MS_DEPTH_WRITE, OV_MATERIAL_DEFAULT_STATE & OV_MS_DEPTH_WRITE);
    }

    // The layers below read stages through the blit manager's access; the stage
    // textures are let go when the runtime data goes.
    OvDefTextureNode* pTexture = MakeTexture("Stage", std::vector<uint8_t>(16, 255));
    m_Blits.GetBlitMaterial()->SetTexture(pTexture);
    EXPECT_EQ(OvGetMaterialStageAccess().GetStageTexture(m_Blits.GetBlitMaterial(), 0), pTexture);
    EXPECT_EQ(OvGetMaterialStageAccess().GetStageTexture(pTexture, 0), nullptr) << "not a material";
    // Taken while the stage holds the texture, so the drop of one after DeleteRuntimeData is the
    // stage's own reference. TearDown calls DeleteRuntimeData again, so a second call has to be
    // harmless.
    const int32_t iHeld = pTexture->GetRefCount();
    m_Blits.DeleteRuntimeData();
    EXPECT_EQ(pTexture->GetRefCount(), iHeld - 1);
    EXPECT_EQ(m_Blits.GetMaterial(0), nullptr);
}

TEST_F(BlitGLTest, AQuadLeavesCullingAsItFoundItAndDrawsCornersZeroOneTwoFour)
{
    OV_REQUIRE_GL();
    OvBlitQuad quad;
    // Each vertex carries its index in x and u, so a recorded call tells which vertex it came
    // from: x = 40 and u = 4 can only be vertex 4.
    for (int i = 0; i < 6; ++i)
    {
        quad.m_aVertices[i].x = float(10 * i);
        quad.m_aVertices[i].u = float(i);
    }
    // Green 51 is 51 / 255 = 0.2 as a float. The alpha is 0 here so that the 1.0 expected in
    // glColor shows it was not taken from the vertex.
    quad.m_aVertices[0].colour = OvRGBA(255, 51, 0, 0);
    // Both starting states are tried, since a DrawQuad that simply switched culling on or off at
    // its end would pass with one of them.
    for (bool bCull : {true, false})
    {
        if (bCull)
            OvGL().Enable(GL_CULL_FACE);
        else
            OvGL().Disable(GL_CULL_FACE);
        QuadRecorder recorder;
        m_Blits.DrawQuad(quad);
        EXPECT_EQ(OvGL().IsEnabled(GL_CULL_FACE) == GL_TRUE, bCull);
        const std::vector<QuadCall> vertices = recorder.Named("glVertex");
        ASSERT_EQ(vertices.size(), 4u);
        // Vertices 3 and 5 are left out: the quad needs four corners and takes them from indices
        // 0, 1, 2 and 4.
        const float afX[4] = {0.0f, 10.0f, 20.0f, 40.0f};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(vertices[i].m_Values[0], afX[i]);
            EXPECT_FLOAT_EQ(recorder.Named("glTexCoord")[i].m_Values[0], afX[i] / 10.0f);
        }
        ASSERT_EQ(recorder.Named("glBegin").size(), 1u);
        EXPECT_EQ(int(recorder.Named("glBegin")[0].m_Values[0]), GL_QUADS);
        // Vertex 0's red, green and blue; the alpha of the colour is not passed.
        const std::vector<QuadCall> colours = recorder.Named("glColor");
        ASSERT_EQ(colours.size(), 1u);
        EXPECT_EQ(colours[0].m_Values, (std::vector<float>{1.0f, 0.2f, 0.0f, 1.0f}));
    }
    OvGL().Disable(GL_CULL_FACE);
}

TEST_F(BlitGLTest, FillTargetWritesTheColourWithoutItsAlphaAndMaskEightWritesOnlyAlpha)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Filled", 8);
    struct Case
    {
        uint32_t m_uiMask;
        Pixel m_Expected;
    };
    // An alpha of 0 in the colour would leave the target untouched if it reached the blend.
    const Case aCases[] = {{15, {200, 100, 50, 255}}, {8, {10, 20, 30, 255}}, {1, {200, 20, 30, 40}}};
    for (const Case& c : aCases)
    {
        // Cleared again for each case, so that the channels outside the mask have known values to
        // keep.
        ClearTarget(pTarget, OvRGBA(10, 20, 30, 40));
        m_Blits.FillTarget(pTarget, c.m_uiMask, OvRGBA(200, 100, 50, 0));
        SCOPED_TRACE(c.m_uiMask);
        // The lowest and highest rows show that the fill reaches both edges.
        for (int32_t iY : {0, 7})
            EXPECT_PIXEL(ReadTargetPixel(pTarget, 3, iY), c.m_Expected.r, c.m_Expected.g, c.m_Expected.b,
                         c.m_Expected.a);
        GLint abMask[4] = {};
        // glClear obeys the colour mask too, so a mask left narrowed would spoil the clear of the
        // next case.
        OvGL().GetIntegerv(GL_COLOR_WRITEMASK, abMask);
        EXPECT_TRUE(abMask[0] && abMask[1] && abMask[2] && abMask[3]) << "all channels written again";
    }
}

TEST_F(BlitGLTest, BlitTextureWithoutATargetDrawsIntoWhatIsBoundAndDoesNotClear)
{
    OV_REQUIRE_GL();
    const std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    OvDefTextureNode* pTexture = MakeTexture("Red", red);
    OvDefRenderTargetTextureNode* pBound = MakeTarget("Bound", 8);
    ClearTarget(pBound, OvRGBA(0, 0, 255, 255));
    // Made after ClearTarget, so the clear and the bind of the preparation are not counted against
    // the blit.
    OvGLRecorder recorder;
    // The left half of the 2D space, clear asked for: nothing is cleared.
    m_Blits.BlitTexture(pTexture, nullptr, 1, OvRGBA(255, 255, 255, 255), OvVector3(0, 0, 0), 500.0f, 1000.0f, 1);
    EXPECT_TRUE(recorder.Named("glClear").empty());
    EXPECT_TRUE(recorder.Named("glBindFramebufferEXT").empty()) << "the bound target stays";
    // A width of 500 in a space of 1000 covers columns 0 to 3 of the 8, so column 1 is red and
    // column 6 keeps the blue.
    EXPECT_PIXEL(ReadPixel(1, 4), 255, 0, 0, 255);
    EXPECT_PIXEL(ReadPixel(6, 4), 0, 0, 255, 255);
    EXPECT_EQ(m_Blits.GetBlitMaterial()->GetStageTexture(0), nullptr) << "the texture is taken out again";
}

TEST_F(BlitGLTest, BlitTextureIntoATargetClearsItToOpaqueBlackAndReturnsToTheBoundTarget)
{
    OV_REQUIRE_GL();
    const std::vector<uint8_t> green = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    OvDefTextureNode* pTexture = MakeTexture("Green", green);
    OvDefRenderTargetTextureNode* pBase = MakeTarget("Base", 8);
    OvDefRenderTargetTextureNode* pDestination = MakeTarget("Destination", 8);
    ClearTarget(pDestination, OvRGBA(255, 255, 255, 255));
    // Makes pBase current after ClearTarget has bound the destination, so there is a different
    // target for the blit to return to.
    pBase->BeginRender(1);
    OvWindowManager::SetCurrentDepthTarget(pBase);
    // The top left quarter of the 2D space: GL rows 4-7, columns 0-3.
    m_Blits.BlitTexture(pTexture, pDestination, 1, OvRGBA(255, 255, 255, 255), OvVector3(0, 0, 0), 500.0f, 500.0f,
                        1);
    EXPECT_PIXEL(ReadTargetPixel(pDestination, 1, 6), 0, 255, 0, 255);
    // The destination was white, so black here comes from the clear. The pixel at (1, 1) would be
    // green if the quad were placed upside down.
    EXPECT_PIXEL(ReadTargetPixel(pDestination, 6, 1), 0, 0, 0, 255);
    EXPECT_PIXEL(ReadTargetPixel(pDestination, 1, 1), 0, 0, 0, 255);
    GLint iBound = 0;
    OvGL().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &iBound);
    // ReadTargetPixel puts the binding back after each read, so this is still the one the blit
    // left.
    EXPECT_EQ(GLuint(iBound), pBase->m_uiFramebuffer);
}

TEST_F(BlitGLTest, CopyTextureShiftsHalfAPixelOfTheTargetCurrentAtTheCall)
{
    OV_REQUIRE_GL();
    OvDefTextureNode* pTexture = MakeTexture("Source", std::vector<uint8_t>(16, 255));
    OvDefRenderTargetTextureNode* pDestination = MakeTarget("Copy", 8);
    struct Case
    {
        uint32_t m_uiCurrent;
        float m_fShift;
    };
    // The shift is half of 1000 / size: 1000 / 500 is 2 units a pixel and gives 1, and 1000 / 250
    // is 4 and gives 2. The destination is 8 wide in both cases, so its size cannot be the source
    // of the shift.
    for (const Case& c : {Case{500, 1.0f}, Case{250, 2.0f}})
    {
        OvDefRenderTargetTextureNode* pCurrent = MakeTarget("Current", c.m_uiCurrent);
        pCurrent->BeginRender(0);
        SCOPED_TRACE(c.m_uiCurrent);
        QuadRecorder recorder;
        m_Blits.CopyTexture(pDestination, pTexture, nullptr, nullptr, OvRGBA(255, 255, 255, 255));
        const std::vector<QuadCall> vertices = recorder.Named("glVertex");
        ASSERT_EQ(vertices.size(), 4u);
        EXPECT_EQ(vertices[0].m_Values, (std::vector<float>{-c.m_fShift, -c.m_fShift, 0.0f}));
        EXPECT_EQ(vertices[2].m_Values, (std::vector<float>{1000.0f - c.m_fShift, 1000.0f - c.m_fShift, 0.0f}));
    }

    // A source rectangle in 2D units gives the UV; the blend function is put back.
    OvDefMaterialNode* pMaterial = m_Blits.GetBlitMaterial();
    // A value other than the 2 the material is created with, so that putting the old value back
    // differs from resetting it.
    pMaterial->SetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5, 4);
    // Position then size, divided by 1000: u runs from 250 / 1000 = 0.25 to (250 + 500) / 1000 =
    // 0.75, and v from 0 to 1.
    const OvBlitRect source{250.0f, 0.0f, 500.0f, 1000.0f};
    const OvBlitRect destination{100.0f, 200.0f, 300.0f, 400.0f};
    QuadRecorder recorder;
    // The copies in the loop left their 8 x 8 destination current. 1000 / 8 is 125 and half of
    // that is 62.5, so corner 0 lands at 37.5 and 137.5.
    m_Blits.CopyTexture(pDestination, pTexture, &source, &destination, OvRGBA(255, 255, 255, 255));
    const std::vector<QuadCall> uvs = recorder.Named("glTexCoord");
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_EQ(uvs[0].m_Values, (std::vector<float>{0.25f, 0.0f}));
    EXPECT_EQ(uvs[2].m_Values, (std::vector<float>{0.75f, 1.0f}));
    const std::vector<QuadCall> vertices = recorder.Named("glVertex");
    ASSERT_EQ(vertices.size(), 4u);
    // The 8 x 8 destination was current this time: 62.5 units per pixel.
    EXPECT_EQ(vertices[0].m_Values, (std::vector<float>{100.0f - 62.5f, 200.0f - 62.5f, 0.0f}));
    EXPECT_EQ(pMaterial->GetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5), 4u);

    // No target: nothing is drawn.
    QuadRecorder none;
    // The nested recorder emptied the shared list when it was made, so any vertex found now would
    // come from this call.
    m_Blits.CopyTexture(nullptr, pTexture, nullptr, nullptr, OvRGBA(255, 255, 255, 255));
    EXPECT_TRUE(none.Named("glVertex").empty());
}

TEST_F(BlitGLTest, CopyToWindowPutsTheTexturesBottomRowAtTheBottomOfTheWindow)
{
    OV_REQUIRE_GL();
    // Bottom row (first in memory) red, top row green.
    const std::vector<uint8_t> rows = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    OvDefTextureNode* pTexture = MakeTexture("Rows", rows);
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Current", 8);
    // A target is made current first, so that the null colour target after the copy is a change
    // made by CopyToWindow.
    pTarget->BeginRender(1);
    ASSERT_EQ(OvWindowManager::GetCurrentColourTarget(), pTarget);
    // The copy's first viewport is expected to take its size from this mode. TearDown puts the
    // saved configuration back.
    CocoaGame_GetVideoConfig()->mode.width = 8;
    CocoaGame_GetVideoConfig()->mode.height = 8;

    OvGLRecorder recorder;
    m_Blits.CopyToWindow(pTexture);
    EXPECT_EQ(OvWindowManager::GetCurrentColourTarget(), nullptr);
    const std::vector<OvGLCall> binds = recorder.Named("glBindFramebufferEXT");
    ASSERT_FALSE(binds.empty());
    // Framebuffer 0 is the window, and it has to be the first one bound.
    EXPECT_EQ(binds[0].m_Ints, (std::vector<int64_t>{GL_FRAMEBUFFER_EXT, 0}));
    const std::vector<OvGLCall> viewports = recorder.Named("glViewport");
    // One viewport for drawing at the window's size, then one that goes back to the default
    // target's size.
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0].m_Ints, (std::vector<int64_t>{0, 0, 8, 8}));
    EXPECT_EQ(viewports[1].m_Ints, (std::vector<int64_t>{0, 0, int64_t(OvWindowManager::GetDefaultTargetWidth()),
                                                        int64_t(OvWindowManager::GetDefaultTargetHeight())}));
    OvGL().Viewport(0, 0, 8, 8);
    OvGL().Finish();
    // The two texels are filtered and wrap into each other over the 8 rows, and
    // the window's alpha is not ours: the bottom row is mostly red, the top
    // row mostly green (a flipped copy gives the opposite).
    const Pixel bottom = ReadPixel(3, 0);
    const Pixel top = ReadPixel(3, 7);
    // The centre of row 0 has v = 0.5 / 8 = 0.0625, which is 0.375 of a texel from the red row's
    // centre. Linear filtering gives 62.5% red, about 159, and 37.5% green, about 96, so the
    // limits 150 and 105 leave some room. Row 7 mirrors this.
    EXPECT_GT(bottom.r, 150);
    EXPECT_LT(bottom.g, 105);
    EXPECT_LT(top.r, 105);
    EXPECT_GT(top.g, 150);
    // The channels cannot be negative, so a sum of 0 means that neither row has any blue.
    EXPECT_EQ(bottom.b + top.b, 0);
}

TEST_F(BlitGLTest, MaskedAndRegionBlitsWriteThroughTheirMaskAndOnlyTheRegionKeepsItsTexture)
{
    OV_REQUIRE_GL();
    const std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    OvDefTextureNode* pTexture = MakeTexture("Red", red);
    OvDefRenderTargetTextureNode* pTarget = MakeTarget("Masked", 8);
    OvDefMaterialNode* pMaterial = m_Blits.GetBlitMaterial();
    struct Case
    {
        bool m_bRegion;
        uint32_t m_uiMask;
        Pixel m_Expected;
    };
    // Blend 1 replaces: only the masked channels take the texture's.
    const Case aCases[] = {{false, 8, {10, 20, 30, 255}}, {false, 15, {255, 0, 0, 255}}, {true, 1, {255, 20, 30, 40}}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_bRegion ? "region" : "masked") + " mask " + std::to_string(c.m_uiMask));
        ClearTarget(pTarget, OvRGBA(10, 20, 30, 40));
        QuadRecorder recorder;
        if (c.m_bRegion)
            m_Blits.BlitTextureRegion(pTexture, pTarget, 1, OvRGBA(255, 255, 255, 255), OvVector3(0, 0, 0), 1000.0f,
                                      1000.0f, OvBlitRect{0.25f, 0.5f, 0.5f, 0.25f}, 0, c.m_uiMask);
        else
            m_Blits.BlitTextureMasked(pTexture, pTarget, c.m_uiMask, 1, OvRGBA(255, 255, 255, 255),
                                      OvVector3(0, 0, 0), 1000.0f, 1000.0f, 0);
        EXPECT_PIXEL(ReadTargetPixel(pTarget, 4, 4), c.m_Expected.r, c.m_Expected.g, c.m_Expected.b, c.m_Expected.a);
        GLint abMask[4] = {};
        OvGL().GetIntegerv(GL_COLOR_WRITEMASK, abMask);
        EXPECT_TRUE(abMask[0] && abMask[1] && abMask[2] && abMask[3]) << "all channels written again";
        // The texture is red all over, so the pixels cannot show which part was sampled; the
        // recorded coordinates do.
        const std::vector<QuadCall> uvs = recorder.Named("glTexCoord");
        ASSERT_EQ(uvs.size(), 4u);
        if (c.m_bRegion)
        {
            EXPECT_EQ(uvs[0].m_Values, (std::vector<float>{0.25f, 0.5f}));
            EXPECT_EQ(uvs[2].m_Values, (std::vector<float>{0.75f, 0.75f}));
            EXPECT_EQ(pMaterial->GetStageTexture(0), pTexture) << "the region blit keeps its texture";
        }
        else
        {
            EXPECT_EQ(uvs[2].m_Values, (std::vector<float>{1.0f, 1.0f}));
            EXPECT_EQ(pMaterial->GetStageTexture(0), nullptr);
        }
    }
    // The region blit left the texture in the stage, so it is taken out by hand to release it.
    pMaterial->SetTexture(nullptr);
}

TEST_F(BlitGLTest, TheBackEndSmoothsATextureByRoundTripsThroughTheScratchTarget)
{
    OV_REQUIRE_GL();
    OvDefRenderTargetTextureNode* pBase = MakeTarget("Base", 8);
    OvDefRenderTargetTextureNode* pTexture = MakeTarget("Smoothed", 8);
    OvDefRenderTargetTextureNode* pScratch = MakeTarget("Scratch", 8);
    // The two targets start in different colours, so each read below shows whether a copy reached
    // the scratch target.
    ClearTarget(pTexture, OvRGBA(0, 0, 255, 255));
    ClearTarget(pScratch, OvRGBA(255, 0, 0, 255));
    pBase->BeginRender(1);
    OvWindowManager::SetCurrentDepthTarget(pBase);
    OvGLRenderBackEnd backEnd;
    // The back end reaches the singleton: make it this test's manager.
    OvNodeBase* pSavedBlits = OvBlitManager::s_pInstance;
    OvBlitManager::s_pInstance = &m_Blits;

    backEnd.SmoothTexture(pTexture, pScratch, 0);
    EXPECT_PIXEL(ReadTargetPixel(pScratch, 4, 4), 255, 0, 0, 255);   // no passes: untouched
    backEnd.SmoothTexture(pTexture, pScratch, 2);
    // The texture went into the scratch target and came back unchanged in a flat picture.
    EXPECT_PIXEL(ReadTargetPixel(pScratch, 4, 4), 0, 0, 255, 255);
    EXPECT_PIXEL(ReadTargetPixel(pTexture, 4, 4), 0, 0, 255, 255);
    // A null texture or scratch target must be tolerated; the test only asks that these calls
    // return.
    backEnd.SmoothTexture(nullptr, pScratch, 2);
    backEnd.SmoothTexture(pTexture, nullptr, 2);
    OvBlitManager::s_pInstance = pSavedBlits;
}
