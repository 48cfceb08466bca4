// A classic particle system written as project XML, loaded by the project
// loader and run at fixed 0.1 s frames through the window manager: the stand-in
// emitter spawns one Basic particle a frame, the pool ages and removes them as
// worked out by hand below, and every frame the primitive manager holds one
// four-vertex strip per drawn particle, flushed into queue 4 of the window's
// display list.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "OvClassicParticleTestSupport.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvWindowTestFixture.h"
#include "runtime/OvFileManager.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvWorkspaceManager.h"

namespace fs = std::filesystem;

namespace
{
// The real primitive manager, counting the four-vertex strips committed into
// each list code.
class CountingPrimManager : public OvPrimManager
{
public:
    void CommitPrims(const OvPrimHandle& rHandle, uint32_t uiVertices, uint32_t uiPrimitives, int32_t iIndices) override
    {
        // Four vertices making two triangles in a strip are one quad, which is what a drawn
        // particle commits. Other primitives pass uncounted.
        if (rHandle.m_pPacket && rHandle.m_pPacket->m_Record.m_uiPrimitiveKind == OV_PRIM_TRIANGLE_STRIP &&
            uiVertices == 4 && uiPrimitives == 2)
            ++m_auiStrips[GetCurrentSection() ? GetCurrentSection()->GetListCode() & 31u : 31u];
        // Counting comes on top of the real commit, which must still run or nothing would reach
        // the display list.
        OvPrimManager::CommitPrims(rHandle, uiVertices, uiPrimitives, iIndices);
    }
    // One counter for each value of the five-bit list code. Commits made with no current section
    // are counted under 31.
    uint32_t m_auiStrips[32] = {};
};

// Extends the frame fixture with the managers a project load needs, hooked to the end of the
// application's manager chain, and with a clock that moves 0.1 s at every read. Frames then run
// through the ordinary loop with known times.
class ParticleEndToEndTest : public FrameTest
{
protected:
    void SetUp() override
    {
        // The application, scene manager and clock used below come from the base fixture, so it
        // has to be set up first.
        FrameTest::SetUp();
        m_pWindow = AddWindow("Default");
        m_pScene = m_pScenes->CreateScene();
        m_Held.push_back(m_pScene);
        m_pScene->SetName("Scene");
        m_pScene->m_uiBaseFlags &= ~Bnf_ResetPending;
        m_pWindow->AddScene(m_pScene);

        m_pParticles = OvParticleManager::Get();
        m_pProjects = OvProjectManager::Get();
        m_pWorkspaces = OvWorkspaceManager::Get();
        m_pFiles = OvFileManager::Get();
        ASSERT_TRUE(m_pParticles && m_pProjects && m_pWorkspaces && m_pFiles);
        // The global instance is replaced by the counting manager for the length of the test; the
        // old pointer is kept so that TearDown can put it back.
        m_pSavedPrims = OvPrimManager::s_pInstance;
        m_pPrims = new CountingPrimManager;
        m_pPrims->m_uiExtFlags |= Bnf_Static;
        OvPrimManager::s_pInstance = m_pPrims;
        OvManagerBase* pLast = m_pApp->m_pFirstManager;
        while (pLast->m_pNextManager)
            pLast = pLast->m_pNextManager;
        // The old end of the chain. TearDown cuts the chain here, which unhooks the five added
        // managers in one go.
        m_pSavedLast = pLast;
        for (OvManagerBase* pManager : {static_cast<OvManagerBase*>(m_pParticles), static_cast<OvManagerBase*>(m_pPrims),
                                        static_cast<OvManagerBase*>(m_pProjects),
                                        static_cast<OvManagerBase*>(m_pWorkspaces), static_cast<OvManagerBase*>(m_pFiles)})
        {
            pLast->m_pNextManager = pManager;
            pLast = pManager;
        }
        // The last manager must end the chain, whatever link it held before, or a walk over the
        // managers would run on.
        pLast->m_pNextManager = nullptr;
        // The application keeps its own pointers to managers, so they are refreshed once the chain
        // is complete and before anything is opened.
        m_pApp->CacheManagerPointers();
        ASSERT_EQ(m_pParticles->Open(), 1);
        ASSERT_EQ(m_pPrims->Open(), 1);
        ASSERT_EQ(m_pPrims->CreateRuntimeData(), 1);
        // A time source a tenth of a second further on at every read: 0.1 s frames.
        m_pClock->m_bClampFrameTime = 0;
        m_pClock->SetTimeSource(&TenthsOfASecond, &m_iTenths);
        // Takes the first reading now, so the first frame already measures one tenth against it.
        m_pClock->m_LastSample = TenthsOfASecond(&m_iTenths);
        m_pClock->m_fFrameTime = 0.1f;
        // The process id keeps test processes running at the same time out of each other's folder.
        m_Folder = fs::temp_directory_path() / ("ovfx-e2e-" + std::to_string(::getpid()));
        fs::create_directories(m_Folder);
    }
    // Takes things down from the users to the used: scene tree, project, particle instances, their
    // definitions, then the lists and managers. The base fixture goes last because the application
    // and the deferred flush are still needed until then.
    void TearDown() override
    {
        m_pScene->RemoveFromTree(1, 0);
        if (m_pProject)
            m_pProject->DeleteRuntimeData();
        OvNodeBase::Release(m_pProject);
        // Instances give up their runtime data before the definitions they were made from.
        for (OvSgNode* pNode = m_pParticles->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
            pNode->DeleteRuntimeData();
        for (OvDefNode* pDef = m_pParticles->GetFirstDefNode(); pDef; pDef = pDef->m_pNextDef)
            pDef->DeleteRuntimeData();
        OvDrainListedNodes([this] { FlushDeferred(); }, {m_pProjects, m_pWorkspaces, m_pParticles});
        m_pParticles->EmptyGlobalLists();
        m_pApp->m_EndFrameList.Empty();
        m_pPrims->DeleteRuntimeData();
        m_pPrims->Close();
        delete m_pPrims;
        OvPrimManager::s_pInstance = m_pSavedPrims;
        m_pSavedLast->m_pNextManager = nullptr;
        // With an error code remove_all reports a failure instead of throwing, so the base
        // teardown still runs.
        std::error_code error;
        fs::remove_all(m_Folder, error);
        FrameTest::TearDown();
    }

    // Builds one definition element. For class OPED, name FxEmitterDef and parent OPSD:FxSystemDef
    // it writes an element D-OPAM-OPED with that name and the parent OPAM-OPSD:FxSystemDef. A null
    // parent leaves the parent entry out, as the system definition needs.
    static std::string Def(const char* pcClass, const char* pcName, const char* pcParent, const std::string& attributes)
    {
        std::string entry = std::string("<D-OPAM-") + pcClass + "><OvNodeName>" + pcName + "</OvNodeName>";
        if (pcParent)
            entry += std::string("<OvParent>OPAM-") + pcParent + "</OvParent>";
        return entry + attributes + "</D-OPAM-" + pcClass + ">";
    }

    // The entries of queue 4 in the window's passes of both frame banks.
    uint32_t Queue4Entries() const
    {
        // Both banks are counted, so the caller needn't know which of them the last frame filled.
        uint32_t uiCount = 0;
        for (uint32_t uiBank = 0; uiBank < 2; ++uiBank)
        {
            for (WindowRenderPass* pPass = m_pWindow->m_aPassLists[uiBank].m_pFirst; pPass; pPass = pPass->m_pNext)
                for (OvDisplayListEntry* p = pPass->m_apHeads[4]; p; p = p->m_pNext)
                    ++uiCount;
        }
        return uiCount;
    }
    // Static because the clock takes a plain function and a user pointer. The count goes up before
    // it is used, and whole tenths avoid drift: a count of 13 gives 1 s and 300000 microseconds.
    static OvTimeval TenthsOfASecond(void* pUser)
    {
        const int32_t iTenths = ++*static_cast<int32_t*>(pUser);
        return OvTimeval{iTenths / 10, (iTenths % 10) * 100000};
    }

    int32_t m_iTenths = 0;
    frametest::RecordingWindow* m_pWindow = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
    OvParticleManager* m_pParticles = nullptr;
    CountingPrimManager* m_pPrims = nullptr;
    OvNodeBase* m_pSavedPrims = nullptr;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvFileManager* m_pFiles = nullptr;
    OvManagerBase* m_pSavedLast = nullptr;
    OvDefProjectNode* m_pProject = nullptr;
    fs::path m_Folder;
};
}  // namespace

TEST_F(ParticleEndToEndTest, ALoadedSystemSpawnsAgesRemovesAndDrawsBasicParticlesFrameByFrame)
{
    // Only the system is written as an instance. Its emitter and particle type exist only as
    // definitions, so the checks below prove that loading created their instances. Equal minimum
    // and maximum life leave nothing to chance: every record lives 0.25 s.
    const std::string text =
        "<OrvaneKilnProject>" + Def("OPSD", "FxSystemDef", nullptr, "") +
        Def("OPED", "FxEmitterDef", "OPSD:FxSystemDef", "") +
        Def("OPPB", "FxTypeDef", "OPED:FxEmitterDef",
            "<OvDefParticleNodeBase><MinLife>0.25</MinLife><MaxLife>0.25</MaxLife></OvDefParticleNodeBase>") +
        "<I-OPAM-OPSI><OvNodeName>FxSystem</OvNodeName><OvParent>OPAM-OPSI:Scene</OvParent>"
        "<OvDefNodeName>FxSystemDef</OvDefNodeName></I-OPAM-OPSI></OrvaneKilnProject>";
    const fs::path path = m_Folder / "Sparks.ZOV";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(path) << text;
    m_pProject = m_pProjects->LoadProjectFile(path.string().c_str(), 0, nullptr, nullptr, 0);
    m_pWorkspaces->FinishLoad();
    ASSERT_NE(m_pProject, nullptr);
    OvSgNode* pFound = m_pParticles->FindSgNodeByName("FxSystem");
    // The search hands out a reference of its own, which is given back at once. The node stays
    // alive through the loaded scene, so the pointer is still used below.
    OvNodeBase::Release(pFound);
    auto* pSystem = dynamic_cast<OvSgParticleSystemNode*>(pFound);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_Emitters.GetCount(), 1u);
    OvSgParticleEmitterNode* pEmitter = pSystem->GetEmitter(0);
    ASSERT_EQ(pEmitter->m_uiTypeCount, 1u);
    auto* pType = dynamic_cast<OvSgBasicParticleNode*>(pEmitter->m_ppTypes[0]);
    ASSERT_NE(pType, nullptr);
    auto* pDef = dynamic_cast<OvDefBasicParticleNode*>(pType->m_pDefinition);
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->MinLife, 0.25f);
    auto& rPool = *static_cast<OvParticleContainerBasic*>(pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex)));

    // By hand: one spawn a frame, then the pool's update (after its emitter) ages
    // every record it visits by 0.1 s. Past 0.25 s a record is dead, undrawn, and
    // removed by the next update, the last record moving into its place unaged.
    struct Frame
    {
        std::vector<float> ages;   // pool order; -1 marks a dead record
    };
    // Frame 4 shows the pattern: the new record enters as the fourth, slot 0 is dead and takes it
    // over at age 0, slot 1 reaches 0.3 and dies, slot 2 reaches 0.2. In frame 7 no dead record is
    // waiting, so all four are aged and the count rises to 4.
    const Frame aFrames[] = {
        {{0.1f}},
        {{0.2f, 0.1f}},
        {{-1.0f, 0.2f, 0.1f}},
        {{0.0f, -1.0f, 0.2f}},
        {{0.1f, 0.0f, -1.0f}},
        {{0.2f, 0.1f, 0.0f}},
        {{-1.0f, 0.2f, 0.1f, 0.1f}},
    };
    for (size_t f = 0; f < std::size(aFrames); ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        // Cleared before each frame so the count below covers that frame alone.
        m_pPrims->m_auiStrips[4] = 0;
        RunFrames(1);
        const std::vector<float>& ages = aFrames[f].ages;
        // Fatal on a mismatch, because the loop below reads one pool record for each expected age.
        ASSERT_EQ(rPool.GetLiveCount(), ages.size());
        EXPECT_EQ(pType->m_iLiveCount, int32_t(ages.size()));
        uint32_t uiDrawn = 0;
        for (uint32_t i = 0; i < ages.size(); ++i)
        {
            const OvSgBasicParticle* p = rPool.GetRecord(i);
            if (ages[i] < 0.0f)
                EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_DEAD) << i;
            else
            {
                EXPECT_EQ(p->m_uiState, OV_PARTICLE_STATE_ALIVE) << i;
                EXPECT_NEAR(p->m_fAge, ages[i], 1e-5f) << i;
                ++uiDrawn;
            }
        }
        EXPECT_EQ(m_pPrims->m_auiStrips[4], uiDrawn) << "one strip per drawn particle in list 4";
        // Only a lower bound: several strips may share one entry, and both frame banks are
        // counted.
        EXPECT_GE(Queue4Entries(), 1u) << "flushed into queue 4";
    }

    // A window that keeps scene geometry out (flag bit 14) gets no quads.
    m_pManager->SetCurrentWindow(m_pWindow);
    m_pPrims->m_auiStrips[4] = 0;
    m_pWindow->SetFlags(OV_WINDOW_SHADOW_MAP, OV_WINDOW_SHADOW_MAP);
    // Builds without an update, so the pool still stands as after frame 7: four records, one of
    // them dead. That is why 3 strips are expected once the flag is off again.
    rPool.BuildGeometry();
    EXPECT_EQ(m_pPrims->m_auiStrips[4], 0u);
    m_pWindow->SetFlags(0, OV_WINDOW_SHADOW_MAP);
    rPool.BuildGeometry();
    EXPECT_EQ(m_pPrims->m_auiStrips[4], 3u);
    // The strips built by hand here are not followed by a frame that would flush them, so the
    // batches are dropped before teardown.
    m_pPrims->ResetBatches();
}
