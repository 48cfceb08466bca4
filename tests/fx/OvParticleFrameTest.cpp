// Particle systems in frames of the real window manager: the pools are updated
// in the scene update after the emitters, and write their geometry in the
// window's render; windows drawing shadow maps or off-screen views get nothing.
// Then a project written here is loaded through the project loader into the
// running application with the particle manager opened among the others.
#include "OvParticleTestSupport.h"
#include "render/gl/OvWindowTestFixture.h"

namespace
{
class ParticleFrameTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        fxtest::Log().clear();
        m_pWindow = AddWindow("Default");
        m_pScene = m_pScenes->CreateScene();
        m_Held.push_back(m_pScene);   // CreateScene's reference
        m_pScene->SetName("Scene");
        m_pScene->m_uiBaseFlags &= ~Bnf_ResetPending;
        m_pWindow->AddScene(m_pScene);
    }
    void TearDown() override
    {
        m_pScene->RemoveFromTree(1, 0);
        FrameTest::TearDown();
    }

    // The particle log entries, the frame's own entries left out.
    static std::vector<std::string> ParticleLog()
    {
        std::vector<std::string> out;
        for (const std::string& s : fxtest::Log())
        {
            if (s.rfind("UpdateAll 0", 0) == 0 || s.rfind("BuildGeometry 0", 0) == 0 || s.rfind("emitter E", 0) == 0)
                out.push_back(s.substr(0, s.find(' ', s.find(' ') + 1)));
        }
        return out;
    }

    fxtest::PrototypeSwap m_Prototypes{10};
    frametest::RecordingWindow* m_pWindow = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
};
}  // namespace

TEST_F(ParticleFrameTest, PoolsUpdateAfterTheEmittersAndDrawInTheWindowsRender)
{
    auto* pSystemDef = Hold(new OvDefParticleSystemNode);
    pSystemDef->SetName("SystemDef");
    auto* pEmitterDef = Hold(new fxtest::RecordingEmitterDef);
    OvSgNode* pSystem = pSystemDef->CreateInstance(0, "System", m_pScene, 0);
    m_Held.push_back(pSystem);
    OvSgNode* pEmitter = pEmitterDef->CreateInstance(0, "Emitter", pSystem, 0);
    m_Held.push_back(pEmitter);
    pSystem->m_uiBaseFlags &= ~Bnf_ResetPending;
    pEmitter->m_uiBaseFlags &= ~Bnf_ResetPending;

    RunFrames(2);
    const std::vector<std::string> expected = {"emitter Emitter", "UpdateAll 0", "BuildGeometry 0",
                                               "emitter Emitter", "UpdateAll 0", "BuildGeometry 0"};
    EXPECT_EQ(ParticleLog(), expected);

    struct Case
    {
        const char* pcName;
        uint32_t uiFlags;
        uint32_t uiBaseFlags;
    };
    const Case aCases[] = {{"shadow map", OV_WINDOW_SHADOW_MAP, 0}, {"off-screen", 0, OV_WINDOW_BASE_OFFSCREEN}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        const uint32_t uiFlags = m_pWindow->GetFlags();
        const uint32_t uiBase = m_pWindow->m_uiBaseFlags;
        m_pWindow->SetFlags(c.uiFlags, c.uiFlags);
        m_pWindow->m_uiBaseFlags |= c.uiBaseFlags;
        fxtest::Log().clear();
        RunFrames(1);
        EXPECT_EQ(ParticleLog(), (std::vector<std::string>{"emitter Emitter", "UpdateAll 0"}));
        m_pWindow->SetFlags(uiFlags, 0xFFFFFFFFu);
        m_pWindow->m_uiBaseFlags = uiBase;
    }
    EXPECT_FALSE(Filtered("render Default").empty());
    pSystem->RemoveFromTree(1, 0);
}
