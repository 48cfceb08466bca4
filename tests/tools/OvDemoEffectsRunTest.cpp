// The demo act's world effects as the window draws them: bloom, accumulation,
// sparks, rain, lightning, the wheel tip's band, the fountains, the flare and
// swoosh, the V-particles, the imported smoke, the heat haze and the tracers.
#include "OvDemoEpisodeRunTest.h"

// The wheel blooms: its material has the "Bloom" bit, so the executor's bloom
// pass runs (and makes the effects manager's bloom texture anew when asked);
// the act holds a bloom filter; and a bloom node in the act's scene (the
// start-up step of the game puts one under its default scene) draws with the
// programs of the demo's shader cache.
TEST_F(OvDemoEpisodeRunTest, TheWheelBloomsUnderABloomNode)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSfxManager* pSfx = OvSfxManager::Get();
    ASSERT_NE(pSfx, nullptr);
    // The switches as the program starts with them.
    pSfx->m_uiEnableBloom = 1;
    pSfx->m_uiEnableAdaptiveBloom = 1;
    auto* pFilter = dynamic_cast<OvSgBloomFilter*>(InstanceOf(kDemoBloomFilterName));
    ASSERT_NE(pFilter, nullptr) << "the act's bloom filter";
    ASSERT_NE(pFilter->GetParent(), nullptr);

    pSfx->m_uiRecreateBloom = 1;
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(pSfx->m_uiRecreateBloom, 0u) << "no bloom pass: the wheel is not in the bloom list";
    EXPECT_NE(pSfx->m_pBloomTexture, nullptr);

    auto* pBloom = new OvSgBloom;
    pBloom->AddRef();
    m_Held.push_back(pBloom);
    ASSERT_EQ(pBloom->CreateRuntimeData(), 1);
    pBloom->m_uiBaseFlags &= ~Bnf_ResetPending;
    pFilter->GetParent()->AddChild(pBloom);
    for (int i = 0; i < 5; ++i)
        Frame();
    for (OvShader* pShader : HeldShaders())
        EXPECT_FALSE(pShader->OwnsPrograms()) << "a program the demo's cache does not hold";
}

// The effects' default materials (the bolt's and the trail's among them), made
// as the program makes them at start and dropped at the end, so the next test in
// this process starts without them as the program does (kept, they would hold
// textures of a context that has gone).
struct OvDemoSfxDefaults
{
    OvDemoSfxDefaults()
    {
        Drop();
        OvSfxManager::Get()->CreateDefaultMaterials();
    }
    ~OvDemoSfxDefaults() { Drop(); }
    static void Drop()
    {
        OvSfxManager* pSfx = OvSfxManager::Get();
        for (OvDefMaterialNode** ppMaterial : {&pSfx->m_pLightningMaterial, &pSfx->m_pDotMaterial,
                                               &pSfx->m_pFadeMaterial, &pSfx->m_pAccumulateMaterial})
        {
            OvNodeBase::Release(*ppMaterial);
            *ppMaterial = nullptr;
        }
    }
};

// The wheel's trail: the act's accumulation node is made with its rendering
// off, below an instant event whose "BASEIN" message to its children switches
// it on; the intro script triggers the event as the act starts. The wheel's
// material has the "Accumulate" bit, so the accumulation pass runs. The act's
// other pixel checks run without the scripts, so with the node off.
TEST_F(OvDemoEpisodeRunTest, TheIntroScriptSwitchesOnTheAccumulationOfTheWheel)
{
    // The scripts, the instant events' manager (where the script finds the
    // switch) and the message channels, as the program opens them.
    OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
    ASSERT_NE(pLua, nullptr);
    pLua->SuspendScripts(0);
    ASSERT_EQ(pLua->Open(), 1);
    pLua->CreateRuntimeData();
    OvMessageManager* pMessages = OvMessageManager::Get();
    ASSERT_NE(pMessages, nullptr);
    auto* pTimelines = dynamic_cast<OvManagerBase*>(OvTimelineManager::s_pInstance);
    ASSERT_NE(pTimelines, nullptr);
    m_Listed.back()->m_pNextManager = pTimelines;
    pTimelines->m_pNextManager = pMessages;
    pMessages->m_pNextManager = nullptr;
    m_Listed.push_back(pTimelines);
    m_Listed.push_back(pMessages);
    m_pApp->CacheManagerPointers();
    ASSERT_EQ(pMessages->Open(), 1);
    struct Closing
    {
        OvMessageManager* m_p;
        ~Closing() { m_p->Close(); }
    } closing{pMessages};
    // The switch and the composite's material, as the program starts with them.
    OvSfxManager* pSfx = OvSfxManager::Get();
    ASSERT_NE(pSfx, nullptr);
    const OvDemoAccumulation accumulation(1);
    const OvDemoSfxDefaults defaults;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pSwitch = InstanceOf(kDemoAccumulateSwitchName);
    auto* pAccumulate = dynamic_cast<OvSgAccumulate*>(InstanceOf(kDemoAccumulateName));
    ASSERT_NE(pSwitch, nullptr);
    ASSERT_NE(pAccumulate, nullptr);
    EXPECT_EQ(pAccumulate->GetParent(), pSwitch);
    EXPECT_EQ(pAccumulate->m_uiBaseFlags & Bnf_ActiveRender, 0u) << "made with its rendering off";
    // The wheel's material carries the "Accumulate" bit (state word B bit 1).
    auto* pWheel = dynamic_cast<OvSgEntityNode*>(InstanceOf(kDemoWheelName));
    ASSERT_NE(pWheel, nullptr);
    auto* pWheelDef = dynamic_cast<const OvDefEntityNode*>(pWheel->GetDefinition());
    ASSERT_NE(pWheelDef, nullptr);
    auto* pMesh = dynamic_cast<OvResEntity*>(pWheelDef->GetResource());
    ASSERT_NE(pMesh, nullptr);
    ASSERT_NE(pMesh->GetSection(0), nullptr);
    ASSERT_NE(pMesh->GetSection(0)->m_pFirstPacket, nullptr);
    auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(pMesh->GetSection(0)->m_pFirstPacket->m_pMaterial);
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_NE(pMaterial->m_BasicState_m_uiState1 & 0x2u, 0u);

    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_NE(pAccumulate->m_uiBaseFlags & Bnf_ActiveRender, 0u) << "the switch's message did not reach it";
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_NE(pSfx->m_pAccumulateTexture, nullptr) << "no accumulation pass";
    // The accumulation texture holds the wheel where the window shows it (its
    // rows bottom up, as the window's), and nothing far from it.
    OvResTexture* pResource = pSfx->m_pAccumulateTexture->GetResource();
    ASSERT_NE(pResource, nullptr);
    const int32_t iWidth = int32_t(pResource->m_uiWidth);
    const int32_t iHeight = int32_t(pResource->m_uiHeight);
    std::vector<uint8_t> texels(size_t(iWidth) * size_t(iHeight) * 4);
    OvGL().ActiveTexture(GL_TEXTURE0);
    OvGL().BindTexture(GL_TEXTURE_2D, pResource->GetName(0));
    OvGL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    OvGL().GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    OvGL().BindTexture(GL_TEXTURE_2D, 0);
    OvForgetActiveTextureUnit();
    const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(
        OvVector3(kDemoWheelPosition[0], kDemoWheelPosition[1], kDemoWheelPosition[2]));
    const float fWheelX = s.x * float(iWidth) / OV_VIRTUAL_SCREEN_SIZE;
    const float fWheelY = float(iHeight) - s.y * float(iHeight) / OV_VIRTUAL_SCREEN_SIZE;
    float fSumX = 0.0f, fSumY = 0.0f;
    int iLit = 0;
    for (int32_t y = 0; y < iHeight; ++y)
        for (int32_t x = 0; x < iWidth; ++x)
        {
            const uint8_t* pTexel = &texels[(size_t(y) * size_t(iWidth) + size_t(x)) * 4];
            if (std::max({pTexel[0], pTexel[1], pTexel[2]}) <= 16)
                continue;
            fSumX += float(x);
            fSumY += float(y);
            ++iLit;
        }
    ASSERT_GT(iLit, 0) << "the accumulation texture is black";
    EXPECT_NEAR(fSumX / float(iLit), fWheelX, 0.1f * float(iWidth));
    EXPECT_NEAR(fSumY / float(iLit), fWheelY, 0.1f * float(iHeight));
}

// The sparks beside the wheel: the act's project holds the particle system, its
// emitter and its Basic type; once loaded the system hangs in the act's scene
// where the demo puts it, on screen, and its emitter spawns one quad a frame
// that lives a second, at the system's place.
TEST_F(OvDemoEpisodeRunTest, TheSparksBesideTheWheelLoadOnScreenAndSpawnQuadsThatLiveASecond)
{
    // The particle manager listed behind the others, as the game lists it.
    OvParticleManager* pParticles = OvParticleManager::Get();
    ASSERT_NE(pParticles, nullptr);
    ListLast(pParticles);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pFound = pParticles->FindSgNodeByName(kDemoSparksName);
    OvNodeBase::Release(pFound);
    auto* pSystem = dynamic_cast<OvSgParticleSystemNode*>(pFound);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_NE(pSystem->GetParent(), nullptr);
    ASSERT_EQ(pSystem->m_Emitters.GetCount(), 1u);
    OvSgParticleEmitterNode* pEmitter = pSystem->GetEmitter(0);
    ASSERT_EQ(pEmitter->m_uiTypeCount, 1u);
    auto* pType = dynamic_cast<OvSgBasicParticleNode*>(pEmitter->m_ppTypes[0]);
    ASSERT_NE(pType, nullptr);
    auto* pDef = dynamic_cast<OvDefBasicParticleNode*>(pType->GetDefinition());
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->MinLife, 1.0f);
    EXPECT_EQ(pDef->SclMax.y, kDemoSparksHalfSize);
    EXPECT_EQ(pDef->RenderListOverride, 4u);
    EXPECT_EQ(pDef->ScaleStrategy, 1u);
    EXPECT_EQ(pDef->ZrotMax, 1.0f);
    EXPECT_STREQ(pDef->MaterialUIDName.GetCString(), "Demo_Mat_Plaster");

    for (int i = 0; i < 30; ++i)
        Frame();

    const OvVector3 at = pSystem->GetWorldPosition();
    EXPECT_NEAR((at - OvVector3(kDemoSparksPosition[0], kDemoSparksPosition[1], kDemoSparksPosition[2])).Length(), 0.0f,
                1e-4f);
    const OvParticleContainerBase* pPool = pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex));
    ASSERT_NE(pPool, nullptr);
    EXPECT_EQ(pPool->GetLiveCount(), 30u) << "one a frame, none a second old yet";
    const OvSgStaticParticle* p = pPool->GetLiveParticle(0);
    EXPECT_NEAR((p->m_Position - at).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(p->m_uiColour, 0xFFFFFFFFu);

    const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(at);
    EXPECT_TRUE(s.x > 0.0f && s.x < OV_VIRTUAL_SCREEN_SIZE && s.y > 0.0f && s.y < OV_VIRTUAL_SCREEN_SIZE)
        << s.x << ", " << s.y;
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_LE(pPool->GetLiveCount(), 62u) << "a second's worth, the oldest removed";
    EXPECT_GE(pPool->GetLiveCount(), 59u);
}

// The rain over the front of the room and the ripples around the player: both
// load from the act's project into the act's scene where the demo puts them;
// the drops fall inside their volume and the ripples spread on the floor; in
// the picture the streaks show their pale blue above the floor in front of the
// back wall where the drops are, against a frame without them; drawn with the
// programs the act's cache holds.
TEST_F(OvDemoEpisodeRunTest, TheRainFallsAsPaleStreaksInFrontOfTheBackWallAndRipplesSpreadOnTheFloor)
{
    const OvDemoGodRaysOff raysOff;
    OvParticleManager* pParticles = OvParticleManager::Get();
    ASSERT_NE(pParticles, nullptr);
    ListLast(pParticles);
    OpenDrawing();   // the weather draws through the prim manager
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    auto* pRain = dynamic_cast<OvSgRain*>(pParticles->FindSgNodeByName(kDemoRainName));
    auto* pRipples = dynamic_cast<OvSgRipples*>(pParticles->FindSgNodeByName(kDemoRipplesName));
    OvNodeBase::Release(pRain);
    OvNodeBase::Release(pRipples);
    ASSERT_TRUE(pRain && pRipples);
    auto* pRainDef = dynamic_cast<OvDefRain*>(pRain->GetDefinition());
    auto* pRippleDef = dynamic_cast<OvDefRipples*>(pRipples->GetDefinition());
    ASSERT_TRUE(pRainDef && pRippleDef);
    EXPECT_NE(pRain->GetParent(), nullptr);
    EXPECT_EQ(pRain->GroundHeight, kDemoFloorHeight);
    EXPECT_EQ(pRain->m_Drops.size(), size_t(kDemoRainDrops));
    EXPECT_EQ(pRipples->m_Positions.size(), size_t(kDemoRipples));
    EXPECT_EQ(pRainDef->Speed, kDemoRainSpeed);
    EXPECT_EQ(pRainDef->m_afColour[2], kDemoRainColour[2]);
    EXPECT_STREQ(pRainDef->MaterialUIDName.GetCString(), "Demo_Mat_Plaster");
    EXPECT_EQ(pRippleDef->ScaleX, kDemoRippleRadius);
    // In this 64-pixel picture a streak would be thinner than a pixel.
    pRainDef->ScaleX = 0.15f;

    for (int i = 0; i < 300; ++i)
        Frame();
    const OvVector3 top(kDemoRainPosition[0], kDemoRainPosition[1], kDemoRainPosition[2]);
    EXPECT_LT((pRain->GetWorldPosition() - top).Length(), 1e-4f);
    for (const OvVector3& d : pRain->m_Drops)
    {
        ASSERT_TRUE(d.x >= top.x - 5.0f && d.x < top.x + 5.0f && d.z >= top.z - 5.0f && d.z < top.z + 5.0f);
        ASSERT_TRUE(d.y >= kDemoFloorHeight && d.y < top.y + 1.0f) << d.y;
    }
    EXPECT_EQ(pRain->m_uiSettle, 0u);
    EXPECT_GT(pRain->m_Visible.size(), size_t(kDemoRainDrops) / 2) << "most drops near the camera";
    int iGrowing = 0;
    for (uint32_t i = 0; i < pRipples->m_Positions.size(); ++i)
    {
        EXPECT_NEAR(pRipples->m_Positions[i].y, kDemoRipplesPosition[1], 1e-4f);
        iGrowing += pRipples->m_Radii[i] > 0.0f ? 1 : 0;
    }
    EXPECT_GT(iGrowing, 0);

    OvCapturedFrame rain, plain;
    const auto capture = [this](OvCapturedFrame& rFrame) { rFrame = CaptureFrameOf([this] { Frame(); }); };
    // A frame's lists are drawn in the next frame: the drops drawn in a
    // captured frame are where the frame before left them.
    std::vector<OvVector3> drops;
    for (uint32_t k : pRain->m_Visible)
        drops.push_back(pRain->m_Drops[k]);
    capture(rain);
    pRainDef->FalloffDistance = 0.0f;
    pRippleDef->FalloffDistance = 0.0f;
    Frame();
    capture(plain);
    ASSERT_EQ(rain.m_uiWidth, uint32_t(kPictureSize));
    ASSERT_EQ(plain.m_uiWidth, uint32_t(kPictureSize));
    int iOnScreen = 0, iStreaks = 0;
    for (const OvVector3& d : drops)
    {
        if (d.y < kDemoFloorHeight + 0.5f)
            continue;
        const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(d);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        if (s.z <= 0.0f || iX < 0 || iX >= kPictureSize || iY < 0 || iY >= kPictureSize)
            continue;
        ++iOnScreen;
        const uint8_t* pWet = &rain.m_Pixels[(size_t(iY) * kPictureSize + size_t(iX)) * 4];
        const uint8_t* pDry = &plain.m_Pixels[(size_t(iY) * kPictureSize + size_t(iX)) * 4];
        const int iDiff = std::abs(pWet[0] - pDry[0]) + std::abs(pWet[1] - pDry[1]) + std::abs(pWet[2] - pDry[2]);
        // Bluer than without the rain: the streaks' pale blue over the room's warm tones.
        iStreaks += iDiff > 20 && pWet[2] - pWet[0] > pDry[2] - pDry[0] + 10 ? 1 : 0;
    }
    EXPECT_GT(iOnScreen, 20) << "the rain is in view";
    EXPECT_GT(iStreaks, iOnScreen / 2) << "pale blue streaks where the drops are";
    for (OvShader* pShader : HeldShaders())
        EXPECT_FALSE(pShader->OwnsPrograms()) << "a program the demo's cache does not hold";
}

// The branched lightning between the pillar tops: loaded from the act's project
// into the scene, striking with its default timing (a new shape every second),
// its ends on the teal and gold pillar tops in its own (identity) space, and
// its strips built for the camera inside the view.
TEST_F(OvDemoEpisodeRunTest, TheBranchedLightningStrikesBetweenThePillarTops)
{
    const OvDemoGodRaysOff raysOff;
    const OvDemoSfxDefaults defaults;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pFound = OvSfxManager::Get()->FindSgNodeByName(kDemoLightningName);
    auto* pBolt = dynamic_cast<OvSgSfxBranchedLightningNode*>(pFound);
    OvNodeBase::Release(pFound);
    ASSERT_NE(pBolt, nullptr) << "the project holds no branched lightning";
    ASSERT_NE(pBolt->GetParent(), nullptr);
    EXPECT_STREQ(pBolt->GetParent()->GetName(), "Demo_Scene:0");
    auto* pDef = pBolt->GetBranchedDefinition();
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->Jitter, kDemoLightningJitter);
    EXPECT_EQ(pDef->Drift, kDemoLightningDrift);
    EXPECT_EQ(pDef->StrikeLength, 1.0f);
    EXPECT_EQ(pDef->StrikeRepeat, 1u);
    EXPECT_EQ(pBolt->NodeSpace, 1u);
    const float fTop = kDemoFloorHeight + kDemoPillarHeight;
    const OvDemoPillar& teal = OvDemoPillars()[0];
    const OvDemoPillar& gold = OvDemoPillars()[1];
    const OvVector3 start(teal.m_afCentre[0], fTop, teal.m_afCentre[1]);
    const OvVector3 end(gold.m_afCentre[0], fTop, gold.m_afCentre[1]);
    EXPECT_LT((pBolt->StartPoint - start).Length(), 1e-4f);
    EXPECT_LT((pBolt->EndPoint - end).Length(), 1e-4f);

    // Past the first second: the first strike, and the shape of the next.
    std::vector<OvVector3> first;
    for (int i = 0; i < 130; ++i)
    {
        Frame();
        if (i == 70)
            first = pBolt->m_Strand.m_Points;
    }
    EXPECT_EQ(pBolt->m_bActive, 1u);
    EXPECT_EQ(pBolt->m_fIntensity, 1.0f);
    ASSERT_EQ(pBolt->m_Strand.GetPointCount(), 28u);
    EXPECT_EQ(pBolt->m_Branches.size(), 39u);
    EXPECT_LT((pBolt->m_Strand.m_Points.front() - start).Length(), 1e-4f);
    EXPECT_LT((pBolt->m_Strand.m_Points.back() - end).Length(), 1e-4f);
    ASSERT_EQ(first.size(), 28u);
    EXPECT_GT((first[14] - pBolt->m_Strand.m_Points[14]).Length(), 0.0f) << "a new shape every second";

    // The render traversal built the strip facing the camera: its box spans the
    // pillar tops (within the jitter and the half width) and lies in the view,
    // so the strip went to the prim manager.
    const OvVector3 boxMin = pBolt->m_Box2.m_Min, boxMax = pBolt->m_Box2.m_Max;
    const float fSlack = kDemoLightningJitter + kDemoLightningThickness;
    EXPECT_LE(boxMin.x, end.x + fSlack);
    EXPECT_GE(boxMax.x, start.x - fSlack);
    EXPECT_NEAR((boxMin.y + boxMax.y) * 0.5f, fTop, 1.0f);
    OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
    EXPECT_NE(OvClassifyEntityBox(OvBoundingBox(boxMin, boxMax), pCamera->GetViewPlanes(), false), 0);
    for (const OvSfxLightningStrand& rBranch : pBolt->m_Branches)
        EXPECT_GT((rBranch.m_Edges[0] - rBranch.m_Edges[1]).Length(), 0.0f) << "a branch strip was never built";
    // It names no material: it draws with the effects' default lightning material.
    EXPECT_STREQ(pDef->StrMaterialUid.GetCString(), "");
    ASSERT_NE(OvSfxManager::Get()->m_pLightningMaterial, nullptr);
    EXPECT_EQ(pDef->m_pMaterial, OvSfxManager::Get()->m_pLightningMaterial);
}

// The curve effects: the tracer hangs on the wheel's entity at the end of its
// horizontal bar and samples the tip's circle, fading from its head; the tube
// stands beside the violet pillar, waisted and tinted cyan, and shows on screen.
TEST_F(OvDemoEpisodeRunTest, TheWheelTipDrawsAFadingBandAndATubeStandsBesideTheVioletPillar)
{
    const OvDemoGodRaysOff raysOff;
    // The entity manager listed behind the others, as the game lists it: the
    // tracer's parent entry names the wheel as one of its entities.
    OvManagerBase* pEntities = OvEntityManager::Get();
    ASSERT_NE(pEntities, nullptr);
    ListLast(pEntities);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSfxManager* pSfx = OvSfxManager::Get();
    OvSgNode* pFound = pSfx->FindSgNodeByName(kDemoTracerName);
    auto* pTracer = dynamic_cast<OvSgSfxTracer*>(pFound);
    OvNodeBase::Release(pFound);
    pFound = pSfx->FindSgNodeByName(kDemoTubeName);
    auto* pTube = dynamic_cast<OvSgSfxArcCylinderNode*>(pFound);
    OvNodeBase::Release(pFound);
    ASSERT_NE(pTracer, nullptr) << "the project holds no tracer";
    ASSERT_NE(pTube, nullptr) << "the project holds no tube";
    ASSERT_NE(pTracer->GetParent(), nullptr);
    EXPECT_EQ(pTracer->GetParent(), InstanceOf(kDemoWheelName)) << "on the wheel's entity";
    ASSERT_NE(pTube->GetParent(), nullptr);
    EXPECT_STREQ(pTube->GetParent()->GetName(), "Demo_Scene:0");
    OvDefSfxTracerBase* pTracerDef = pTracer->GetTracerDefinition();
    ASSERT_NE(pTracerDef, nullptr);
    EXPECT_EQ(pTracerDef->NumPoints, 16u);
    EXPECT_EQ(pTracerDef->m_fThickness, kDemoTracerThickness);
    EXPECT_EQ(pTracerDef->m_uiAlphaMode, kDemoTracerAlphaMode);
    EXPECT_EQ(pTracerDef->HistStep, kDemoTracerHistStep);

    const OvVector3 centre(kDemoWheelPosition[0], kDemoWheelPosition[1], kDemoWheelPosition[2]);
    for (int i = 0; i < 60; ++i)
        Frame();
    // The tip goes round the wheel's circle; the samples lie on it, spread over an arc.
    EXPECT_NEAR((pTracer->GetWorldPosition() - centre).Length(), kDemoWheelHalfLength, 1e-3f);
    ASSERT_EQ(pTracer->m_Ring.size(), 16u);
    for (const OvVector3& rSample : pTracer->m_Ring)
    {
        EXPECT_NEAR((rSample - centre).Length(), kDemoWheelHalfLength, 1e-3f);
        EXPECT_NEAR(rSample.z, centre.z, 1e-3f);
    }
    const OvVector3 newest = pTracer->m_Ring[pTracer->Slot(0)];
    const OvVector3 oldest = pTracer->m_Ring[pTracer->Slot(15)];
    EXPECT_GT((newest - oldest).Length(), 1.0f) << "the band does not follow the tip round its circle";
    ASSERT_EQ(pTracer->m_Colours.size(), 16u);
    EXPECT_EQ(pTracer->m_Colours[0].a, 128);
    EXPECT_EQ(pTracer->m_Colours[15].a, 8);
    EXPECT_GT((pTracer->m_Edges[2 * 8] - pTracer->m_Edges[2 * 8 + 1]).Length(), 0.0f) << "no band was built";

    // The tube: its foot and scale, its tint, its waist.
    float afBase[3];
    OvDemoTubeBase(afBase);
    const OvMatrix44& world = pTube->WorldMatrix();
    EXPECT_LT((world.GetTranslation() - OvVector3(afBase[0], afBase[1], afBase[2])).Length(), 1e-4f);
    EXPECT_NEAR(world.GetRow(1).Length(), kDemoTubeScale, 1e-5f);
    EXPECT_EQ(pTube->ColourWord(), 0xFF00FFFFu);
    ASSERT_EQ(pTube->m_Rows.size(), 160u);
    const float fWaist = (pTube->m_Rows[9] - pTube->m_Curve[9]).Length();
    EXPECT_NEAR(fWaist, kDemoTubeRadius * (1.0f - kDemoTubePinch * std::sin(3.1415927f * 9.0f / 19.0f)), 1e-3f);
    // Both stand in the camera's view.
    const OvVector3 middle = OvVector3(afBase[0], afBase[1], afBase[2]) + OvVector3(0.0f, 7.5f * kDemoTubeScale, 0.0f);
    for (const OvVector3& rAt : {middle, newest})
    {
        const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(rAt);
        EXPECT_TRUE(s.x > 0.0f && s.x < OV_VIRTUAL_SCREEN_SIZE && s.y > 0.0f && s.y < OV_VIRTUAL_SCREEN_SIZE)
            << s.x << ", " << s.y;
    }
}

namespace
{
// The triangle strips the prim manager holds with the named material, each
// checked to be uiVertices long in the default alpha list (code 3); their count.
uint32_t CountAlphaStrips(OvPrimManager& rPrims, const char* pcMaterial, uint32_t uiVertices)
{
    uint32_t uiStrips = 0;
    for (OvPrimSectionData* pSection = rPrims.GetQueueHead(); pSection; pSection = pSection->m_pQueueLink)
        for (OvPrimPacket* pPacket = pSection->m_pFirstPacket; pPacket; pPacket = pPacket->m_pNextPacket)
        {
            const auto* pPacketMaterial = dynamic_cast<const OvDefMaterialNode*>(pPacket->GetMaterial());
            if (!pPacketMaterial || std::string(pPacketMaterial->GetNameOrDefault()) != pcMaterial)
                continue;
            EXPECT_EQ(pSection->GetListCode(), 3u);
            EXPECT_EQ(pPacket->m_Record.m_uiPrimitiveKind, uint32_t(OV_PRIM_TRIANGLE_STRIP));
            EXPECT_EQ(uint32_t(pPacket->m_uiVertexEnd) - pPacket->m_Record.m_uiFirstVertex, uiVertices);
            ++uiStrips;
        }
    return uiStrips;
}
}  // namespace

// The fountain at the room's centre: the act's project holds its system, its
// generic emitter (twenty a second, upwards in a narrow cone) and its Basic type
// of two-second soft dots; once loaded it keeps about forty dots in the air
// above its place, each drawn as a quad of the demo's dot material.
TEST_F(OvDemoEpisodeRunTest, TheFountainAtTheRoomsCentreRisesInDotsAboveTheFloor)
{
    const OvDemoGodRaysOff raysOff;
    OvSgParticleSystemNode* pSystem = LoadActWithParticleSystem(kDemoFountainName);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_Emitters.GetCount(), 1u);
    OvSgParticleEmitterNode* pEmitter = pSystem->GetEmitter(0);
    auto* pEmitterDef = dynamic_cast<OvDefParticleEmitterNode*>(pEmitter->GetDefinition());
    ASSERT_NE(pEmitterDef, nullptr);
    EXPECT_EQ(pEmitterDef->SpawnRatePps, kDemoFountainRate);
    EXPECT_EQ(pEmitterDef->ConstantSpawn, 1u);
    EXPECT_EQ(pEmitterDef->VelMax, kDemoFountainSpeed[1]);
    ASSERT_EQ(pEmitter->m_uiTypeCount, 1u);
    auto* pType = dynamic_cast<OvSgBasicParticleNode*>(pEmitter->m_ppTypes[0]);
    ASSERT_NE(pType, nullptr);
    auto* pDef = dynamic_cast<OvDefBasicParticleNode*>(pType->GetDefinition());
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->MaxLife, kDemoFountainLife);
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_STREQ(pMaterial->GetName(), kDemoFountainMaterial) << "the demo's own dot, found in the level";
    OvNodeBase::Release(pMaterial);

    // Its force pulling down and its floor plane bouncing are made with the
    // system, into its own lists, and its type takes them.
    EXPECT_TRUE(pDef->UseLocalParticleAffectors);
    EXPECT_TRUE(pDef->UseLocalParticleColls);
    ASSERT_EQ(pSystem->m_LocalForces.GetCount(), 1u);
    auto* pPull = dynamic_cast<OvSgParticleForceDirectionalNode*>(
        static_cast<OvSgParticleForceBase*>(pSystem->m_LocalForces.Get(0)));
    ASSERT_NE(pPull, nullptr);
    ASSERT_EQ(pSystem->m_LocalCollisions.GetCount(), 1u);
    auto* pFloor =
        dynamic_cast<OvSgParticleCollPlaneNode*>(static_cast<OvSgParticleCollBase*>(pSystem->m_LocalCollisions.Get(0)));
    ASSERT_NE(pFloor, nullptr);
    auto* pFloorDef = dynamic_cast<OvDefParticleCollBase*>(pFloor->GetDefinition());
    ASSERT_NE(pFloorDef, nullptr);
    EXPECT_EQ(pFloorDef->Type, uint32_t(OV_COLL_BOUNCE));
    EXPECT_EQ(pFloorDef->BounceMult, kDemoFountainBounce);

    for (int i = 0; i < 180; ++i)
        Frame();
    const OvVector3 base(kDemoFountainPosition[0], kDemoFountainPosition[1], kDemoFountainPosition[2]);
    EXPECT_LT((pSystem->GetWorldPosition() - base).Length(), 1e-4f);
    const OvMatrix44& rPullMatrix = pPull->WorldMatrix();
    EXPECT_NEAR(rPullMatrix.m[2][1], -1.0f, 1e-5f) << "the force pushes down";
    const OvMatrix44& rFloorMatrix = pFloor->WorldMatrix();
    EXPECT_NEAR(rFloorMatrix.m[2][1], 1.0f, 1e-5f) << "the plane faces up";
    EXPECT_NEAR(rFloorMatrix.m[3][1], kDemoFloorHeight, 1e-5f) << "at the floor";
    const OvParticleContainerBase* pPool = pSystem->GetPool(uint32_t(OvSgBasicParticleNode::s_iPoolIndex));
    ASSERT_NE(pPool, nullptr);
    EXPECT_GE(pPool->GetLiveCount(), 38u) << "twenty a second living two seconds";
    EXPECT_LE(pPool->GetLiveCount(), 42u);
    // Unpulled, the fastest dot would leave the room; pulled, it tops out at v^2 / 2g.
    const float fTop = kDemoFountainSpeed[1] * kDemoFountainSpeed[1] / (2.0f * kDemoFountainPull) + 0.1f;
    // Without the plane every dot would be below the floor once this old.
    const float fLanded = kDemoFountainSpeed[1] / (0.5f * kDemoFountainPull) + 0.1f;
    uint32_t uiFalling = 0, uiBounced = 0, uiOutsideTheCone = 0;
    for (uint32_t i = 0; i < pPool->GetLiveCount(); ++i)
    {
        const auto* p = static_cast<const OvSgBasicParticle*>(pPool->GetLiveParticle(i));
        const OvVector3 d = p->m_Position - base;
        EXPECT_GE(d.y, -1e-3f) << "never below the floor";
        EXPECT_LE(d.y, fTop);
        uiFalling += p->m_Velocity.y < 0.0f ? 1u : 0u;
        uiBounced += p->m_fAge > fLanded ? 1u : 0u;
        // Just above the floor, further out than the straight cone reaches at that height.
        const float fOut = std::max(std::fabs(d.x), std::fabs(d.z));
        uiOutsideTheCone += d.y < 0.25f && fOut > 0.1f + kDemoFountainSpread * d.y + 0.2f ? 1u : 0u;
    }
    EXPECT_GE(uiFalling, 8u) << "pulled back down";
    EXPECT_GE(uiBounced, 4u) << "hopping on the floor";
    EXPECT_GE(uiOutsideTheCone, 4u) << "around the fountain's foot";

    // The system's render hands the prim manager one four-vertex strip per drawn
    // dot, with the dot material, for the default alpha list (code 3).
    ASSERT_NE(m_pPrims, nullptr);
    m_pPrims->ResetBatches();
    pSystem->Render();
    uint32_t uiDrawn = 0;
    for (uint32_t i = 0; i < pPool->GetLiveCount(); ++i)
        uiDrawn += pPool->GetLiveParticle(i)->m_uiState != OV_PARTICLE_STATE_DEAD ? 1u : 0u;
    const uint32_t uiStrips = CountAlphaStrips(*m_pPrims, kDemoFountainMaterial, 4);
    EXPECT_EQ(uiStrips, uiDrawn);
    EXPECT_GT(uiStrips, 30u);
    m_pPrims->ResetBatches();
}

// The act's world effects, loaded from its project: the fountain's sheet of
// arcs about a metre high landing on the floor between the pillars, light blue
// on the screen; the flare of three elements under the cool light, drawn on
// top of the picture at the light's place; and the swoosh on the wheel's bar,
// whose blade sweeps round with the wheel and leaves samples on its circle.
TEST_F(OvDemoEpisodeRunTest, TheFountainFlareAndSwooshRunInTheAct)
{
    const OvDemoGodRaysOff raysOff;
    // The light and entity managers listed behind the others, as the game lists
    // them, so the project finds the flare's light and the swoosh's wheel.
    for (OvManagerBase* pManager : {static_cast<OvManagerBase*>(OvLightManager::Get()),
                                    static_cast<OvManagerBase*>(OvEntityManager::Get())})
    {
        ASSERT_NE(pManager, nullptr);
        m_Listed.back()->m_pNextManager = pManager;
        pManager->m_pNextManager = nullptr;
        m_Listed.push_back(pManager);
    }
    m_pApp->CacheManagerPointers();
    OpenDrawing();   // the effects draw through the prim manager
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSfxManager* pSfx = OvSfxManager::Get();
    auto Find = [pSfx](const char* pcName) {
        OvSgNode* pFound = pSfx->FindSgNodeByName(pcName);
        OvNodeBase::Release(pFound);   // the scene keeps it
        return pFound;
    };
    auto* pFountain = dynamic_cast<OvSgSfxFountain*>(Find(kDemoArcFountainName));
    auto* pFlare = dynamic_cast<OvSgSfxLensFlare*>(Find(kDemoFlareName));
    auto* pSwoosh = dynamic_cast<OvSgSfxSwoosh*>(Find(kDemoSwooshName));
    ASSERT_NE(pFountain, nullptr);
    ASSERT_NE(pFlare, nullptr);
    ASSERT_NE(pSwoosh, nullptr);
    const OvDemoLight& cool = OvDemoLights()[1];
    auto* pLight = dynamic_cast<OvSgLightNode*>(pFlare->GetParent());
    ASSERT_NE(pLight, nullptr) << "the flare hangs under the cool light";
    EXPECT_STREQ(pLight->GetDefinition()->GetName(), cool.m_pcName);
    EXPECT_EQ(pSwoosh->GetParent(), InstanceOf(kDemoWheelName));

    const OvCapturedFrame frame = CaptureFrameOf([this] {
        for (int i = 0; i < 120; ++i)
            Frame();
    });
    ASSERT_EQ(frame.m_uiWidth, uint32_t(kPictureSize));

    // The fountain: its own entity, uploaded every frame, light blue arcs of
    // about a metre that land on the floor.
    ASSERT_NE(pFountain->m_pResource, nullptr);
    EXPECT_GE(pFountain->m_pResource->m_uiUploadCount, 100u);
    ASSERT_EQ(pFountain->m_Strips.size(), size_t(kDemoArcFountainStrips));
    const OvEntityPacket* pPacket = pFountain->m_pResource->GetSection(0)->m_pFirstPacket;
    ASSERT_NE(pPacket, nullptr);
    EXPECT_STREQ(pPacket->m_pMaterial->GetName(), "Demo_Mat_Plaster");
    const auto* pColours = reinterpret_cast<const uint32_t*>(pFountain->m_pResource->m_aStreams[OV_STREAMS_COLOUR][0].data());
    EXPECT_EQ(pColours[0], 0xFF8CCCFFu);
    float fPeak = 0.0f;
    for (const OvSgSfxFountain::Strip& rStrip : pFountain->m_Strips)
    {
        for (const OvVector3& rPoint : rStrip.m_Points)
            fPeak = std::max(fPeak, rPoint.y);
        EXPECT_NEAR(rStrip.m_Points.back().y, 0.0f, 1e-4f) << "an arc that does not land on the floor";
        EXPECT_LT(std::abs(rStrip.m_Points.back().x) + std::abs(rStrip.m_Points.back().z), 4.0f);
    }
    EXPECT_GT(fPeak, 0.7f);
    EXPECT_LT(fPeak, 1.4f);

    // The swoosh: the blade runs along the bar from the wheel's centre.
    EXPECT_EQ(pSwoosh->Length, kDemoWheelHalfLength);
    EXPECT_GT(pSwoosh->m_uiSampleCount, 10u) << "the turning wheel sweeps the blade";
    const OvVector3 hub(kDemoWheelPosition[0], kDemoWheelPosition[1], kDemoWheelPosition[2]);
    const OvSwooshSample& rNewest = pSwoosh->GetSample(0);
    EXPECT_LT((rNewest.m_vBase - hub).Length(), 0.05f);
    EXPECT_NEAR((rNewest.m_vTip - hub).Length(), kDemoWheelHalfLength, 0.05f);
    EXPECT_NEAR(rNewest.m_vTip.z, hub.z, 0.05f) << "in the wheel's plane";

    // The flare: never occluded, its source on the light.
    const OvVector3 light(cool.m_afPosition[0], cool.m_afPosition[1], cool.m_afPosition[2]);
    EXPECT_EQ(pFlare->bOcclude, 0u);
    EXPECT_EQ(pFlare->m_bVisible, 1u);
    EXPECT_LT((pFlare->m_vSourcePos - light).Length(), 1e-3f);
    auto* pFlareDef = pFlare->GetFlareDefinition();
    ASSERT_NE(pFlareDef, nullptr);
    EXPECT_EQ(pFlareDef->CountElements(), kDemoFlareElements);

    // On the screen: the sheet in front of the pillars' gap is light blue.
    auto Pixel = [&](const OvCapturedFrame& rFrame, const OvVector3& at) -> const uint8_t* {
        const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(at);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        if (iX < 0 || iX >= kPictureSize || iY < 0 || iY >= kPictureSize)
            return nullptr;
        return &rFrame.m_Pixels[(size_t(iY) * kPictureSize + size_t(iX)) * 4];
    };
    const uint8_t* pSheet = Pixel(frame, OvVector3(kDemoArcFountainPosition[0], kDemoArcFountainPosition[1] + 0.5f,
                                                   kDemoArcFountainPosition[2] - 1.0f));
    ASSERT_NE(pSheet, nullptr);
    EXPECT_GT(int(pSheet[2]), int(pSheet[0]) + 20)
        << "(" << int(pSheet[0]) << ", " << int(pSheet[1]) << ", " << int(pSheet[2]) << ") is not the sheet";
}

// The branched lightning on the screen: with the prim manager open, as the game
// has it, a striking frame shows a bright band across the gap between the
// pillar tops, along the strand the bolt drew (its jags come from the shared
// generator), much brighter there than a frame drawn without the bolt.
TEST_F(OvDemoEpisodeRunTest, TheLightningShowsABrightBandBetweenThePillarTops)
{
    // The jags and the rain are drawn from the C library's generator, which the
    // tests before this one advanced as far as they happened to: the strikes
    // are the same whatever ran first in the process.
    std::srand(1);
    const OvDemoGodRaysOff raysOff;
    OpenDrawing();
    const OvDemoSfxDefaults defaults;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pFound = OvSfxManager::Get()->FindSgNodeByName(kDemoLightningName);
    auto* pBolt = dynamic_cast<OvSgSfxBranchedLightningNode*>(pFound);
    OvNodeBase::Release(pFound);
    ASSERT_NE(pBolt, nullptr);
    // Three strikes, a second apart, half a second into each. The room is held
    // still meanwhile (no frame time), so that nothing but the bolt tells the
    // pictures apart. A frame's lists are presented at the next frame: the
    // strand read after a frame is the one the following picture shows. Each
    // frame jitters the strand afresh, and each strike draws new jags.
    struct Striking
    {
        OvCapturedFrame m_Picture;
        std::vector<OvVector3> m_Points, m_Edges;
        size_t m_uiDark = 0;
    };
    std::vector<Striking> striking;
    std::vector<OvCapturedFrame> darks;
    for (int iStrike = 0; iStrike < 3; ++iStrike)
    {
        for (int i = 0; i < (iStrike == 0 ? 88 : 60); ++i)
            Frame();
        m_fFrameSeconds = 0.0f;
        for (int iPicture = 0; iPicture < 4; ++iPicture)
        {
            Striking& rStriking = striking.emplace_back();
            rStriking.m_Points = pBolt->m_Strand.m_Jittered;
            rStriking.m_Edges = pBolt->m_Strand.m_Edges;
            rStriking.m_uiDark = darks.size();
            rStriking.m_Picture = CaptureFrameOf([this] { Frame(); });
            ASSERT_EQ(rStriking.m_Picture.m_uiWidth, uint32_t(kPictureSize));
            ASSERT_GE(rStriking.m_Points.size(), 2u);
            ASSERT_EQ(rStriking.m_Edges.size(), 2 * rStriking.m_Points.size());
        }
        EXPECT_EQ(pBolt->m_bActive, 1u);
        EXPECT_EQ(pBolt->m_fIntensity, 1.0f);
        pBolt->m_uiBaseFlags &= ~Bnf_ActiveRender;
        darks.emplace_back() = CaptureFrameOf([this] {
            Frame();
            Frame();
        });
        pBolt->m_uiBaseFlags |= Bnf_ActiveRender;
        m_fFrameSeconds = 1.0f / 60.0f;
    }

    const float fTop = kDemoFloorHeight + kDemoPillarHeight;
    const OvDemoPillar& teal = OvDemoPillars()[0];
    const OvDemoPillar& gold = OvDemoPillars()[1];
    auto* pView = dynamic_cast<OvSgCameraNode*>(m_pCameras->m_pActiveCamera);
    OvSgCameraNode* pCamera = pView ? pView : m_pCameras->GetDefaultCamera();
    // A place in picture pixels: x from the left, y from the bottom row.
    auto OnPicture = [pCamera](const OvVector3& at) {
        const OvVector3 s = pCamera->WorldToScreen(at);
        return std::array<float, 2>{s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE,
                                    kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE};
    };
    // The strip is about a pixel wide and its texture fades to its edges, so
    // only a pixel whose centre falls in the strip's middle (within 0.06 of its
    // width) is sure to be bright; where those fall depends on the jags. Along
    // the stretch of the strand around each fraction of the way, every such
    // pixel in every picture must have brightened, against the frame without
    // the bolt, with the bolt's pale blue to white (blue gains at least as much
    // as red).
    for (float f : {0.35f, 0.5f, 0.65f})
    {
        int iMiddles = 0;
        for (const Striking& rStriking : striking)
        {
            const std::vector<OvVector3>& P = rStriking.m_Points;
            const std::vector<OvVector3>& E = rStriking.m_Edges;
            const std::vector<uint8_t>& dark = darks[rStriking.m_uiDark].m_Pixels;
            const float fLast = float(P.size() - 1);
            // Still the band between the pillar tops, not a stray strand.
            const OvVector3& at = P[size_t(std::lround(f * fLast))];
            EXPECT_NEAR(at.y, fTop, 1.0f);
            EXPECT_NEAR(at.x, teal.m_afCentre[0] + (gold.m_afCentre[0] - teal.m_afCentre[0]) * f, 1.5f);
            const size_t uiFirst = size_t(std::floor((f - 0.1f) * fLast));
            const size_t uiLast = std::min(P.size() - 1, size_t(std::ceil((f + 0.1f) * fLast)));
            for (size_t i = uiFirst; i < uiLast; ++i)
            {
                const auto a = OnPicture(P[i]), b = OnPicture(P[i + 1]);
                const auto a0 = OnPicture(E[2 * i]), a1 = OnPicture(E[2 * i + 1]);
                const auto b0 = OnPicture(E[2 * i + 2]), b1 = OnPicture(E[2 * i + 3]);
                if (std::abs(b[0] - a[0]) < 0.25f)
                    continue;   // running into the picture: no column to read
                for (int32_t x = int32_t(std::ceil(std::min(a[0], b[0]) - 0.5f));
                     x <= int32_t(std::floor(std::max(a[0], b[0]) - 0.5f)); ++x)
                {
                    if (x < 0 || x >= kPictureSize)
                        continue;
                    // Where the column's centre line crosses the strip's two sides.
                    const float t = (float(x) + 0.5f - a[0]) / (b[0] - a[0]);
                    const float y0 = a0[1] + (b0[1] - a0[1]) * t, y1 = a1[1] + (b1[1] - a1[1]) * t;
                    if (std::abs(y1 - y0) < 0.25f)
                        continue;
                    for (int32_t y = int32_t(std::floor(std::min(y0, y1))); y <= int32_t(std::ceil(std::max(y0, y1))); ++y)
                    {
                        const float u = (float(y) + 0.5f - y0) / (y1 - y0);   // across the strip
                        if (y < 0 || y >= kPictureSize || std::abs(u - 0.5f) > 0.06f)
                            continue;
                        ++iMiddles;
                        const size_t k = (size_t(y) * kPictureSize + size_t(x)) * 4;
                        std::array<int, 3> gain = {0, 0, 0};
                        for (size_t c = 0; c < 3; ++c)
                            gain[c] = int(rStriking.m_Picture.m_Pixels[k + c]) - int(dark[k + c]);
                        EXPECT_GT(gain[0] + gain[1] + gain[2], 300)
                            << "no bright band at " << f << " of the way (pixel " << x << ", " << y << ")";
                        EXPECT_GE(gain[2], gain[0]) << "at " << f << ": gains " << gain[0] << " " << gain[1] << " " << gain[2];
                    }
                }
            }
        }
        EXPECT_GT(iMiddles, 0) << "the strip's middle crossed no pixel centre near " << f << " of the way";
    }

    // It drew with its default material, whose key holds the unlit prim pair
    // (the clip rows, no world rows or lights, which prim draws do not stage);
    // the level's materials complete keys of their own for the lit program.
    OvDefMaterialNode* pMaterial = pBolt->GetBranchedDefinition()->m_pMaterial;
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial, OvSfxManager::Get()->m_pLightningMaterial);
    std::ifstream program(m_Folder / "Data/ShaderCache" /
                              (ShaderCacheBaseName(pMaterial->m_Key.m_auiWords, OvGetShaderCacheQualityLevel()) +
                               ".arbvp"),
                          std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("program.env[1..4]"), std::string::npos) << "no program for the bolt's key";
    EXPECT_EQ(text.find("program.env[5"), std::string::npos) << text;
    EXPECT_EQ(text.find("program.env[10]"), std::string::npos) << text;
    OvDefMaterialNode* pPlaster = OvFindMaterialByName("Demo_Mat_Plaster");
    ASSERT_NE(pPlaster, nullptr);
    EXPECT_EQ(pPlaster->m_Key.GetDefinitionIndex(), 3u);
    EXPECT_EQ(pPlaster->m_Key.m_auiWords[0] & (1u << 25), kDemoLevelShaderCode & (1u << 25));
    EXPECT_NE(pPlaster->m_Key, pMaterial->m_Key);
}

namespace
{
// The V-particle manager listed behind the others and started as the game
// starts it, for one test. At the end every V-particle node's runtime data go,
// as at shutdown: a system's batch entities would otherwise keep it, with pools
// of the act's freed styles, for the next test's load to find by its name.
struct OvDemoVParticlesRunning
{
    OvDemoVParticlesRunning(std::vector<OvManagerBase*>& rListed, OvApp* pApp)
    {
        OvVParticleManager* pParticles = OvVParticleManager::Get();
        if (!pParticles)
            return;
        rListed.back()->m_pNextManager = pParticles;
        pParticles->m_pNextManager = nullptr;
        rListed.push_back(pParticles);
        pApp->CacheManagerPointers();
        if (!OvSfxManager::Get()->m_pDotMaterial && OvSfxManager::Get()->CreateRuntimeData() != 1)
            return;
        pParticles->m_uiRandomIndex = OV_VPARTICLE_RANDOM_COUNT + 1;
        if (pParticles->Open() != 1)
            return;
        pParticles->PostOpen();
        if (pParticles->m_pDefaultParticleMaterial2D)
            m_pManager = pParticles;
    }
    ~OvDemoVParticlesRunning()
    {
        OvVParticleManager* p = OvVParticleManager::Get();
        if (!p)
            return;
        for (OvSgNode* pNode = p->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
            pNode->DeleteRuntimeData();
        p->RemoveFrameHooks();
        OvNodeBase::Release(p->m_pDefaultParticleMaterial2D);
        OvNodeBase::Release(p->m_pDefaultParticleMaterial3D);
        p->m_pDefaultParticleMaterial2D = p->m_pDefaultParticleMaterial3D = nullptr;
        OvSetGlobalSpawnMulField(nullptr);
    }
    OvVParticleManager* m_pManager = nullptr;   // null when it could not be started
};

// How many of the places lie on the 64-pixel screen, and how many of those are
// brighter in a frame drawn with the material's colour add raised (which lights
// every additive quad whatever its texture holds) than in the next frame, drawn
// with its colour multiply at black (the quads then add nothing). The places
// are read between the two frames.
struct OvDemoLitPlaces
{
    int m_iOnScreen = 0;
    int m_iBrighter = 0;
};
OvDemoLitPlaces CompareLitPlaces(OvDefMaterialNode* pMaterial, const std::function<void()>& frame,
                                 OvSgCameraNode* pCamera, const std::function<std::vector<OvVector3>()>& places)
{
    OvCapturedFrame lit, plain;
    const auto capture = [&frame](OvCapturedFrame& rFrame) {
        OvWindowManager::SetBeforeEndRenderHook(
            [](OvWindowManager*, void* pUser) {
                OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser));
            },
            &rFrame);
        frame();
        OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
    };
    const OvfRGBA savedMul = pMaterial->ColourMul, savedAdd = pMaterial->ColourAdd;
    pMaterial->ColourAdd = OvfRGBA(0.4f, 0.4f, 0.4f, savedAdd.a);
    capture(lit);
    pMaterial->ColourAdd = savedAdd;
    const std::vector<OvVector3> at = places();
    pMaterial->ColourMul = OvfRGBA(0.0f, 0.0f, 0.0f, savedMul.a);
    capture(plain);
    pMaterial->ColourMul = savedMul;
    OvDemoLitPlaces seen;
    EXPECT_EQ(lit.m_uiWidth, uint32_t(kPictureSize));
    EXPECT_EQ(plain.m_uiWidth, uint32_t(kPictureSize));
    if (lit.m_uiWidth != uint32_t(kPictureSize) || plain.m_uiWidth != uint32_t(kPictureSize))
        return seen;
    for (const OvVector3& place : at)
    {
        const OvVector3 s = pCamera->WorldToScreen(place);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        if (iX < 0 || iX >= kPictureSize || iY < 0 || iY >= kPictureSize)
            continue;
        ++seen.m_iOnScreen;
        const size_t i = (size_t(iY) * kPictureSize + size_t(iX)) * 4;
        const int iLit = lit.m_Pixels[i] + lit.m_Pixels[i + 1] + lit.m_Pixels[i + 2];
        const int iPlain = plain.m_Pixels[i] + plain.m_Pixels[i + 1] + plain.m_Pixels[i + 2];
        seen.m_iBrighter += iLit > iPlain + 20 ? 1 : 0;
    }
    return seen;
}
}  // namespace

// The V-particle fountain left of the boxes: loaded from the act's project into
// the scene with its emitter, style and force; about kDemoVFountainRate particles
// a second rise and fall back under the force turned to pull down, and are
// drawn as additive camera-facing quads through the act's cached FaceCam pair:
// where the particles are, the picture is brighter than with the quads adding
// nothing.
TEST_F(OvDemoEpisodeRunTest, TheFountainSpraysParticlesThatRiseAndFallBackAsFaceCamQuads)
{
    const OvDemoGodRaysOff raysOff;
    const OvDemoVParticlesRunning running(m_Listed, m_pApp.get());
    OvVParticleManager* pParticles = running.m_pManager;
    ASSERT_NE(pParticles, nullptr);
    ASSERT_NE(pParticles->m_pDefaultParticleMaterial2D, nullptr);
    EXPECT_EQ(pParticles->m_pDefaultParticleMaterial2D->GetStageCount(), 1u) << "the dot texture";
    LoadDemoAct();
    if (HasFatalFailure())
        return;

    OvSgNode* pFound = pParticles->FindSgNodeByName(kDemoVFountainName);
    OvNodeBase::Release(pFound);
    auto* pSystem = dynamic_cast<OvSgVParticleSystemNode*>(pFound);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_Emitters.GetCount(), 1u);
    ASSERT_EQ(pSystem->m_Forces.GetCount(), 1u);
    OvSgVParticleEmitterNode* pEmitter = pSystem->GetEmitter(0);
    ASSERT_EQ(pEmitter->m_Styles.GetCount(), 1u);
    EXPECT_EQ(pEmitter->GetEmitterDef()->SpawnRate, kDemoVFountainRate);
    auto* pStyle = dynamic_cast<OvSgVParticleStyleStandard*>(pEmitter->GetStyle(0));
    ASSERT_NE(pStyle, nullptr);
    auto* pForce = dynamic_cast<OvSgVParticleForceDirNode*>(pSystem->GetForce(0));
    ASSERT_NE(pForce, nullptr);
    EXPECT_EQ(pStyle->ScaleMul, 1.0f);
    // In this 64-pixel picture a quad would cover less than a pixel: the
    // instance's multiplier makes them a few pixels wide.
    pStyle->ScaleMul = 8.0f;

    // Past the intro's fade from black.
    for (int i = 0; i < 300; ++i)
        Frame();
    const OvVector3 at = pSystem->GetWorldPosition();
    EXPECT_LT((at - OvVector3(kDemoVFountainPosition[0], kDemoVFountainPosition[1], kDemoVFountainPosition[2])).Length(),
              1e-4f);
    EXPECT_NEAR(pForce->WorldMatrix().m[2][1], -1.0f, 1e-5f) << "the force pulls down";
    auto* pContainer = dynamic_cast<OvVParticleTypeContainerStandard*>(pStyle->m_pTypeContainer);
    ASSERT_NE(pContainer, nullptr);
    EXPECT_EQ(pContainer->m_pMaterial, pParticles->m_pDefaultParticleMaterial2D);
    // A rate's worth for each second of life, the oldest gone.
    const OvVParticlePoolStandard* pPool = pContainer->GetStandardPool(0);
    const float fExpected = kDemoVFountainRate * kDemoVFountainLife;
    EXPECT_NEAR(float(pPool->GetCount()), fExpected, 0.1f * fExpected);
    float fTop = kDemoFloorHeight;
    int iFalling = 0;
    for (uint32_t i = 0; i < pPool->GetCount(); ++i)
    {
        fTop = std::max(fTop, const_cast<OvVParticlePoolStandard*>(pPool)->GetStream(OV_VSTREAM_POSITION)[i].y);
        iFalling += const_cast<OvVParticlePoolStandard*>(pPool)->GetStream(OV_VSTREAM_VELOCITY)[i].y < 0.0f ? 1 : 0;
    }
    EXPECT_GT(fTop, kDemoFloorHeight + 1.0f) << "the spray rises";
    EXPECT_GT(iFalling, 10) << "and falls back";

    // One frame with the fountain, one with its material's colour multiply at
    // black (an additive quad then adds nothing); the particles' places compared.
    // In the lit frame the material's colour add lights every quad whatever the
    // dot texture holds (a texture made in an earlier test's context may read
    // black here; the V-particle picture test checks the texturing).
    std::vector<OvVector3> places;
    const auto readPlaces = [&] {
        for (uint32_t i = 0; i < pPool->GetCount(); ++i)
        {
            const OvVParticleRow& p = const_cast<OvVParticlePoolStandard*>(pPool)->GetStream(OV_VSTREAM_POSITION)[i];
            places.emplace_back(p.x, p.y, p.z);
        }
        return places;
    };
    const OvDemoLitPlaces seen = CompareLitPlaces(pParticles->m_pDefaultParticleMaterial2D, [this] { Frame(); },
                                                  m_pCameras->GetDefaultCamera(), readPlaces);
    const int iOnScreen = seen.m_iOnScreen, iBrighter = seen.m_iBrighter;
    EXPECT_GT(iOnScreen, int(places.size()) / 2) << "the spray is in view";
    EXPECT_GT(iBrighter, iOnScreen / 3) << "the quads light up their places";

    // Drawn with the act's cached FaceCam pair.
    bool bFaceCam = false;
    for (OvShader* pShader : HeldShaders())
        for (const OvSfxProgramPair& pair : OvVParticleFaceCamPrograms())
            if (pShader->m_Key == MakePictureKey(pair.m_auiKey))
            {
                bFaceCam = true;
                EXPECT_FALSE(pShader->OwnsPrograms()) << "the cache holds the pair";
            }
    EXPECT_TRUE(bFaceCam);
}

// The V-particle column in front of the stack: a fixed-buffer style on the
// manager's default dot material, its ring of 500 rows holding about a
// rate's worth of visible dots for each second of life, rising about two
// metres; they light up their places in the picture. Moved behind the camera,
// its box leaves the view and the system submits nothing until CullRender is
// switched off.
TEST_F(OvDemoEpisodeRunTest, TheColumnRisesAsARingOfDotsAndIsCulledOutOfView)
{
    const OvDemoGodRaysOff raysOff;
    const OvDemoVParticlesRunning running(m_Listed, m_pApp.get());
    OvVParticleManager* pParticles = running.m_pManager;
    ASSERT_NE(pParticles, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;

    OvSgNode* pFound = pParticles->FindSgNodeByName(kDemoVColumnName);
    OvNodeBase::Release(pFound);
    auto* pSystem = dynamic_cast<OvSgVParticleSystemNode*>(pFound);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_Emitters.GetCount(), 1u);
    OvSgVParticleEmitterNode* pEmitter = pSystem->GetEmitter(0);
    ASSERT_EQ(pEmitter->m_Styles.GetCount(), 1u);
    auto* pStyle = dynamic_cast<OvSgVParticleStyleFixedBuffer*>(pEmitter->GetStyle(0));
    ASSERT_NE(pStyle, nullptr);
    EXPECT_EQ(pSystem->CullRender, 1u);
    // Larger quads, so that a 64-pixel picture shows them.
    pStyle->ScaleMul = 4.0f;

    for (int i = 0; i < 300; ++i)
        Frame();
    auto* pContainer = dynamic_cast<OvVParticleTypeContainerStandard*>(pStyle->m_pTypeContainer);
    ASSERT_NE(pContainer, nullptr);
    EXPECT_EQ(pContainer->m_pMaterial, pParticles->m_pDefaultParticleMaterial2D);
    auto* pRing = dynamic_cast<OvVParticlePoolFixedBuffer*>(pContainer->GetPool(0));
    ASSERT_NE(pRing, nullptr);
    ASSERT_EQ(pRing->GetCount(), 500u);
    const OvVector3 base(kDemoVColumnPosition[0], kDemoVColumnPosition[1], kDemoVColumnPosition[2]);
    std::vector<OvVector3> places;
    float fTop = kDemoFloorHeight;
    for (uint32_t i = 0; i < pRing->GetCount(); ++i)
    {
        if (pRing->GetStream(OV_VSTREAM_SCALE)[i].x <= 0.0f || pRing->GetStream(OV_VSTREAM_COLOUR)[i].w <= 0.0f)
            continue;
        const OvVParticleRow& p = pRing->GetStream(OV_VSTREAM_POSITION)[i];
        EXPECT_NEAR(p.x, base.x, 0.2f);
        EXPECT_NEAR(p.z, base.z, 0.2f);
        fTop = std::max(fTop, p.y);
        places.emplace_back(p.x, p.y, p.z);
    }
    const float fExpected = kDemoVColumnRate * kDemoVColumnLife;
    EXPECT_NEAR(float(places.size()), fExpected, 0.15f * fExpected) << "a rate's worth for each second of life";
    EXPECT_NEAR(fTop, kDemoFloorHeight + kDemoVColumnSpeed * kDemoVColumnLife, 0.3f) << "about two metres";
    EXPECT_GT(pSystem->m_PublishedMax.y, kDemoFloorHeight + 1.5f) << "the box takes in the column";

    // The dots light up their places.
    const OvDemoLitPlaces seen =
        CompareLitPlaces(pParticles->m_pDefaultParticleMaterial2D, [this] { Frame(); },
                         m_pCameras->GetDefaultCamera(), [&places] { return places; });
    const int iOnScreen = seen.m_iOnScreen, iBrighter = seen.m_iBrighter;
    EXPECT_GT(iOnScreen, int(places.size()) / 2) << "the column is in view";
    EXPECT_GT(iBrighter, iOnScreen / 3) << "the dots light up their places";

    // Behind the camera, once the dots at the old place have faded: culled.
    OvSgEntityNode* pBatch = pContainer->m_aBatches[0].GetInstance(0);
    ASSERT_NE(pBatch, nullptr);
    EXPECT_TRUE(pBatch->m_uiBaseFlags & Bnf_ActiveRender);
    const OvVector3 eye = m_pCameras->GetDefaultCamera()->GetWorldPosition();
    pSystem->SetPosition(OvVector3(eye.x, kDemoFloorHeight, eye.z - 8.0f));
    for (int i = 0; i < 150; ++i)
        Frame();
    EXPECT_LT(pSystem->m_PublishedMax.z, eye.z) << "the box is behind the camera";
    EXPECT_FALSE(pBatch->m_uiBaseFlags & Bnf_ActiveRender) << "culled";
    pSystem->CullRender = 0;
    Frame();
    EXPECT_TRUE(pBatch->m_uiBaseFlags & Bnf_ActiveRender) << "submitted without CullRender";
}

namespace
{
// The demo smoke's system among the imported-particle manager's instances, or null.
OvSgMdlParticleSystemNode* DemoSmoke(OvMdlParticleManager* pMdl)
{
    for (OvSgNode* pNode = pMdl->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        if (pNode->GetDefinition() && std::string(pNode->GetDefinition()->GetName()) == kDemoMdlSmokeName)
            return dynamic_cast<OvSgMdlParticleSystemNode*>(pNode);
    return nullptr;
}
}  // namespace

// The imported smoke in front of the back wall loads with the act's level image
// and links: its shape's source emitter and its drag field are set.
TEST_F(OvDemoEpisodeRunTest, TheImportedSmokeLoadsAndLinksWithTheAct)
{
    OvMdlParticleManager* pMdl = OvMdlParticleManager::Get();
    ASSERT_NE(pMdl, nullptr);
    ListLast(pMdl);
    LoadDemoAct();
    if (HasFatalFailure())
        return;

    OvSgMdlParticleSystemNode* pSystem = DemoSmoke(pMdl);
    ASSERT_NE(pSystem, nullptr);
    EXPECT_NE(pSystem->GetParent(), nullptr) << "placed under the act's scene";
    ASSERT_EQ(pSystem->GetEmitterCount(), 1u);
    ASSERT_EQ(pSystem->GetParticleCount(), 1u);
    ASSERT_EQ(pSystem->GetFieldCount(), 1u);
    OvSgMdlParticleNode* pShape = pSystem->GetParticle(0);
    EXPECT_EQ(pShape->m_pSourceEmitter, pSystem->GetEmitter(0));
    EXPECT_EQ(pShape->m_SecondFields.GetCount(), 1u);
    const auto* pShapeDef = dynamic_cast<const OvDefMdlParticleNode*>(pShape->GetDefinition());
    ASSERT_NE(pShapeDef, nullptr);
    EXPECT_EQ(pShapeDef->m_uiMaxParticles, kDemoMdlSmokeMaxParticles);
    const OvMdlRamp* pColour = pShapeDef->GetRamp(OV_MDL_RAMP_COLOUR);
    ASSERT_NE(pColour, nullptr);
    ASSERT_FALSE(pColour->m_Keys.empty());
    EXPECT_EQ(pColour->m_Keys[0].m_uiValue, kDemoMdlSmokeOrange);
    const OvMatrix44* pLocal = pSystem->GetLocalMatrix();
    EXPECT_EQ(pLocal->m[3][0], kDemoMdlSmokePosition[0]);
    EXPECT_EQ(pLocal->m[3][2], kDemoMdlSmokePosition[2]);
}

// The imported smoke runs with the act: its shape emits about a rate's worth of
// particles a second, which rise from the emitter and fade, drawn as quads with
// the smoke's material: where they are, the picture differs from a frame drawn
// with the shape's rendering switched off.
TEST_F(OvDemoEpisodeRunTest, TheImportedSmokeRisesFadesAndIsDrawnAtItsPlaces)
{
    const OvDemoGodRaysOff raysOff;
    OvMdlParticleManager* pMdl = OvMdlParticleManager::Get();
    ASSERT_NE(pMdl, nullptr);
    ListLast(pMdl);
    // The quads go through the prim manager, which the game opens with the others.
    OpenDrawing();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgMdlParticleSystemNode* pSystem = DemoSmoke(pMdl);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->GetParticleCount(), 1u);
    OvSgMdlParticleNode* pShape = pSystem->GetParticle(0);
    auto* pShapeDef = dynamic_cast<OvDefMdlParticleNode*>(pShape->GetDefinition());
    ASSERT_NE(pShapeDef, nullptr);
    auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(pShapeDef->GetMaterial());
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_STREQ(pMaterial->GetName(), kDemoMdlSmokeMaterial);

    for (int i = 0; i < 180; ++i)
        Frame();
    const float fExpected = kDemoMdlSmokeRate * 2.0f;   // lifetimes 1.5 to 2.5 s
    EXPECT_NEAR(float(pShape->GetLiveCount()), fExpected, 0.25f * fExpected);
    // The living particles, oldest first.
    const auto live = [pShape] {
        std::vector<const OvMdlParticle*> particles;
        for (uint32_t j = 0, i = pShape->m_uiFirstLive; j < pShape->GetLiveCount(); ++j, i = (i + 1) % pShape->GetCapacity())
            particles.push_back(&pShape->GetParticle(i));
        return particles;
    };
    float fTop = kDemoMdlSmokePosition[1];
    int iFaded = 0;
    for (const OvMdlParticle* pParticle : live())
    {
        const OvMdlParticle& p = *pParticle;
        EXPECT_NEAR(p.m_Position.x, kDemoMdlSmokePosition[0], 0.5f);
        EXPECT_NEAR(p.m_Position.z, kDemoMdlSmokePosition[2], 0.5f);
        EXPECT_EQ(p.m_Colour.r, 255);
        EXPECT_EQ(p.m_Colour.g, 128) << "orange";
        fTop = std::max(fTop, p.m_Position.y);
        iFaded += p.m_Colour.a < 128 ? 1 : 0;
    }
    EXPECT_GT(fTop, kDemoMdlSmokePosition[1] + 0.75f) << "rising";
    EXPECT_GT(iFaded, 0) << "the older ones fade";

    // Drawn: the picture differs at the particles' places from a frame drawn
    // with the shape's rendering switched off. A frame's lists are presented at
    // the next frame, so the picture without the shape is the second after it
    // is switched off; the room is held still (no frame time) meanwhile, so that
    // the particles stay where the shown picture drew them and nothing else moves.
    m_fFrameSeconds = 0.0f;
    OvCapturedFrame shown, hidden;
    shown = CaptureFrameOf([this] { Frame(); });
    std::vector<OvVector3> at;
    for (const OvMdlParticle* pParticle : live())
        at.push_back(pParticle->m_Position);
    pShape->m_uiBaseFlags &= ~Bnf_ActiveRender;
    hidden = CaptureFrameOf([this] {
        Frame();
        Frame();
    });
    pShape->m_uiBaseFlags |= Bnf_ActiveRender;
    m_fFrameSeconds = 1.0f / 60.0f;
    EXPECT_EQ(at.size(), pShape->GetLiveCount()) << "the held room let particles in or out";
    ASSERT_EQ(shown.m_uiWidth, uint32_t(kPictureSize));
    ASSERT_EQ(hidden.m_uiWidth, uint32_t(kPictureSize));
    int iOnScreen = 0, iDrawn = 0;
    auto* pView = dynamic_cast<OvSgCameraNode*>(m_pCameras->m_pActiveCamera);
    OvSgCameraNode* pCamera = pView ? pView : m_pCameras->GetDefaultCamera();   // the view drawn
    for (const OvVector3& place : at)
    {
        const OvVector3 s = pCamera->WorldToScreen(place);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        if (iX < 0 || iX >= kPictureSize || iY < 0 || iY >= kPictureSize)
            continue;
        ++iOnScreen;
        const size_t i = (size_t(iY) * kPictureSize + size_t(iX)) * 4;
        int iDifference = 0;
        for (size_t c = 0; c < 3; ++c)
            iDifference += std::abs(int(shown.m_Pixels[i + c]) - int(hidden.m_Pixels[i + c]));
        iDrawn += iDifference > 20 ? 1 : 0;
    }
    EXPECT_GT(iOnScreen, int(at.size()) / 2) << "the smoke is in view";
    EXPECT_GT(iDrawn, iOnScreen / 3) << "the quads show at their places";
}

namespace
{
// One channel of a captured frame (its rows bottom up), by the row counted from the top.
float Channel(const OvCapturedFrame& rFrame, int32_t iX, int32_t iRowFromTop, int iChannel)
{
    const size_t uiRow = size_t(int32_t(rFrame.m_uiHeight) - 1 - iRowFromTop);
    return float(rFrame.m_Pixels[(uiRow * rFrame.m_uiWidth + size_t(iX)) * 4 + size_t(iChannel)]);
}

// The sideways move (in pixels, a quarter-pixel grid from -6 to 6) that best
// carries a row of the plain frame onto the same row of the hazy one: the hazy
// row's x shows the plain row's x + d. Rows with too little detail to tell
// answer NaN.
float BestRowShift(const OvCapturedFrame& plain, const OvCapturedFrame& hazy, int32_t iRow)
{
    const int32_t iWidth = int32_t(plain.m_uiWidth);
    float fDetail = 0.0f;
    for (int32_t x = 0; x + 1 < iWidth; ++x)
        for (int c = 0; c < 3; ++c)
            fDetail += std::fabs(Channel(plain, x + 1, iRow, c) - Channel(plain, x, iRow, c));
    if (fDetail < 150.0f)
        return std::nanf("");
    float fBest = 0.0f, fBestError = 1e30f;
    for (float d = -6.0f; d <= 6.0f; d += 0.25f)
    {
        float fError = 0.0f;
        for (int32_t x = 8; x < iWidth - 8; ++x)
        {
            const float fAt = float(x) + d;
            const int32_t i0 = int32_t(std::floor(fAt));
            const float t = fAt - float(i0);
            for (int c = 0; c < 3; ++c)
            {
                const float fPlain = (1.0f - t) * Channel(plain, i0, iRow, c) + t * Channel(plain, i0 + 1, iRow, c);
                fError += std::fabs(Channel(hazy, x, iRow, c) - fPlain);
            }
        }
        if (fError < fBestError)
            fBest = d, fBestError = fError;
    }
    return fBest;
}
}  // namespace

// The heat haze in the act's scene: the project's node with its gentle waves,
// and, end to end, the frame it draws from the executor's screen copy through
// the prim manager: with a still wave of one cycle from top to bottom, the rows
// of the picture move sideways as the wave says (left in the upper half, right
// in the lower one, not at the middle) against the same frame drawn with the
// node switched off.
TEST_F(OvDemoEpisodeRunTest, TheHeatHazeBendsTheRoomSidewaysRowByRow)
{
    const OvDemoGodRaysOff raysOff;
    // The texture manager's built-in white texture, which the game's start
    // makes: the fill that makes the screen copy's alpha opaque draws with an
    // empty stage, which samples it. Without it the fill would sample whatever
    // the last draw left on unit 0 (the smoke's soft dot), and the haze would
    // blend its moved rows half over the unmoved picture.
    ASSERT_EQ(OvTextureManager::Get()->CreateRuntimeData(), 1);
    m_bTexturesMade = true;
    OpenDrawing();   // the haze's strip goes through the prim manager, as in the game
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pFound = OvSfxManager::Get()->FindSgNodeByName(kDemoHeatHazeName);
    OvNodeBase::Release(pFound);   // the scene keeps it
    auto* pHaze = dynamic_cast<OvSgSfxHeatHaze*>(pFound);
    ASSERT_NE(pHaze, nullptr) << "the project holds no heat haze";
    // The imported smoke is drawn too: its soft dot is the texture it leaves
    // on unit 0, which must not reach the copy's alpha the haze blends with.
    auto* pSmoke = dynamic_cast<OvSgMdlParticleSystemNode*>(InstanceOf(kDemoMdlSmokeName));
    ASSERT_NE(pSmoke, nullptr);
    ASSERT_EQ(pSmoke->GetParticleCount(), 1u);
    ASSERT_TRUE(pSmoke->m_uiBaseFlags & Bnf_Enabled);
    float afA[4], afB[4];
    pHaze->GetWaveA(&afA[0], &afA[1], &afA[2], &afA[3]);
    pHaze->GetWaveB(&afB[0], &afB[1], &afB[2], &afB[3]);
    EXPECT_EQ(afA[0], kDemoHeatHazeSpeedA);
    EXPECT_EQ(afA[1], kDemoHeatHazeMagnitude);
    EXPECT_NEAR(afA[3], kDemoHeatHazeWaveA, 1e-4f);
    EXPECT_EQ(afB[0], kDemoHeatHazeSpeedB);
    EXPECT_EQ(afB[1], kDemoHeatHazeMagnitude);
    EXPECT_NEAR(afB[3], kDemoHeatHazeWaveB, 1e-4f);
    ASSERT_NE(pHaze->m_pMaterial, nullptr);

    // The shift (in pixels) the strip gives a row of the picture: its rows'
    // texture offsets, laid at 20 equal bands from the top, linear between them.
    const auto LaidShift = [pHaze](int32_t iRowFromTop) {
        const float fLine = (float(iRowFromTop) + 0.5f) * float(pHaze->m_uiBands) / float(kPictureSize);
        const uint32_t i = std::min(uint32_t(fLine), pHaze->m_uiBands - 1);
        const float t = fLine - float(i);
        return ((1.0f - t) * pHaze->m_pUvs[i].m_fLeftU + t * pHaze->m_pUvs[i + 1].m_fLeftU) * float(kPictureSize);
    };
    // A frame with the haze and one right after with the node switched off (the
    // lists of a frame are presented at the next); then, row by row, the move
    // that carries the plain picture onto the hazy one against the laid shift.
    struct Rows
    {
        int iRows = 0, iFollow = 0, iShifted = 0, iMovedLeft = 0, iMovedRight = 0;
        std::string misses;
    };
    const auto Compare = [&](float fTolerance) {
        pHaze->m_uiBaseFlags |= Bnf_Enabled;
        for (int i = 0; i < 30; ++i)
            Frame();
        OvCapturedFrame hazy, plain;
        // The room's particles and effects held still, so that only the haze
        // tells the two pictures apart.
        m_fFrameSeconds = 0.0f;
        hazy = CaptureFrameOf([this] { Frame(); });
        std::vector<float> expected;
        for (int32_t y = 0; y < kPictureSize; ++y)
            expected.push_back(LaidShift(y));
        pHaze->m_uiBaseFlags &= ~Bnf_Enabled;
        plain = CaptureFrameOf([this] {
            Frame();
            Frame();
        });
        m_fFrameSeconds = 1.0f / 60.0f;
        Rows rows;
        EXPECT_EQ(hazy.m_uiWidth, uint32_t(kPictureSize));
        EXPECT_EQ(plain.m_uiWidth, uint32_t(kPictureSize));
        if (hazy.m_uiWidth != uint32_t(kPictureSize) || plain.m_uiWidth != uint32_t(kPictureSize))
            return rows;
        for (int32_t y = 2; y < kPictureSize - 2; ++y)
        {
            const float fBest = BestRowShift(plain, hazy, y);
            if (std::isnan(fBest))
                continue;
            ++rows.iRows;
            // The copy is read further right by the row's shift, so the picture moves left.
            if (std::fabs(fBest - expected[size_t(y)]) <= fTolerance)
                ++rows.iFollow;
            else
                rows.misses += " row " + std::to_string(y) + ": " + std::to_string(fBest) + " for " +
                               std::to_string(expected[size_t(y)]);
            rows.iShifted += std::fabs(fBest) >= 0.5f ? 1 : 0;
            rows.iMovedLeft += fBest >= 1.5f ? 1 : 0;
            rows.iMovedRight += fBest <= -1.5f ? 1 : 0;
        }
        return rows;
    };

    // The demo's own waves: a shimmer of at most 0.02 of the width, row by row
    // where the strip lays it.
    const Rows gentle = Compare(0.3f);
    EXPECT_GT(pSmoke->GetParticle(0)->GetLiveCount(), 0u) << "no smoke drawn with the haze";
    EXPECT_GE(gentle.iRows, 30) << "too little of the room to tell";
    EXPECT_GE(gentle.iFollow * 10, gentle.iRows * 8)
        << gentle.iFollow << " of " << gentle.iRows << " rows follow the demo's haze;" << gentle.misses;
    EXPECT_GE(gentle.iShifted, 8) << "rows moved by half a pixel or more";
    float fLargest = 0.0f;
    for (int32_t y = 0; y < kPictureSize; ++y)
        fLargest = std::max(fLargest, std::fabs(LaidShift(y)));
    EXPECT_GT(fLargest, 0.5f) << "the demo's haze moves nothing by half a pixel";
    EXPECT_LE(fLargest, 2.0f * kDemoHeatHazeMagnitude * kPictureSize + 1e-3f);

    // A still wave of one cycle, larger than the demo's so that whole pixels
    // tell it: left in the upper half, right in the lower one.
    constexpr float kMagnitude = 0.05f;
    pHaze->SetWaveA(0.0f, kMagnitude, 0.0f, 6.2831853f);
    pHaze->SetWaveB(0.0f, 0.0f, 0.0f, 1.0f);
    const Rows wave = Compare(1.0f);
    EXPECT_NEAR(LaidShift(16), kMagnitude * kPictureSize, 0.1f);
    EXPECT_GE(wave.iRows, 30) << "too little of the room to tell";
    EXPECT_GE(wave.iFollow * 10, wave.iRows * 9)
        << wave.iFollow << " of " << wave.iRows << " rows follow the wave;" << wave.misses;
    EXPECT_GE(wave.iMovedRight, 5);
    EXPECT_GE(wave.iMovedLeft, 5);
}

// The tracers beside the wheel: loaded from the act's project into its scene,
// their emitter sprays Tracer particles upwards whose histories trail below
// them; in the picture the ribbons' additive material lights up the particles'
// places above the emitter, against a frame with it multiplied to black.
TEST_F(OvDemoEpisodeRunTest, TheTracersBesideTheWheelTrailTaperingRibbonsUpwards)
{
    const OvDemoGodRaysOff raysOff;
    OvSgParticleSystemNode* pSystem = LoadActWithParticleSystem(kDemoTracersName);
    ASSERT_NE(pSystem, nullptr);
    ASSERT_EQ(pSystem->m_Emitters.GetCount(), 1u);
    OvSgParticleEmitterNode* pEmitter = pSystem->GetEmitter(0);
    ASSERT_EQ(pEmitter->m_uiTypeCount, 1u);
    auto* pType = dynamic_cast<OvSgTracerParticleNode*>(pEmitter->m_ppTypes[0]);
    ASSERT_NE(pType, nullptr);
    auto* pDef = dynamic_cast<OvDefTracerParticleNode*>(pType->GetDefinition());
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->TracerTaper, 1u);
    EXPECT_EQ(pDef->HistStepLength, kDemoTracersStep);
    EXPECT_EQ(pDef->SclMax.x, kDemoTracersHalfWidth);
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_STREQ(pMaterial->GetName(), kDemoTracerMaterial) << "the demo's own, found in the level";
    OvNodeBase::Release(pMaterial);
    // In this 64-pixel picture a ribbon would be thinner than a pixel.
    pDef->SclMin = pDef->SclMax = OvVector3(0.2f, 0.2f, 0.2f);

    // Past the intro's fade from black.
    for (int i = 0; i < 300; ++i)
        Frame();
    const OvVector3 base(kDemoTracersPosition[0], kDemoTracersPosition[1], kDemoTracersPosition[2]);
    EXPECT_LT((pSystem->GetWorldPosition() - base).Length(), 1e-4f);
    const auto* pPool = static_cast<const OvParticleContainerTracer*>(
        pSystem->GetPool(uint32_t(OvSgTracerParticleNode::s_iPoolIndex)));
    ASSERT_NE(pPool, nullptr);
    const float fExpected = kDemoTracersRate * kDemoTracersLife;
    EXPECT_NEAR(float(pPool->GetLiveCount()), fExpected, 0.25f * fExpected);
    uint32_t uiTrailing = 0;
    for (uint32_t i = 0; i < pPool->GetLiveCount(); ++i)
    {
        const OvSgTracerParticle& r = *pPool->GetRecord(i);
        EXPECT_GE(r.m_Position.y, base.y - 1e-3f) << "sprayed upwards";
        uiTrailing += r.m_aHistory[4].y < r.m_Position.y - 0.1f ? 1u : 0u;
    }
    EXPECT_GT(uiTrailing, pPool->GetLiveCount() / 2) << "the histories trail below the heads";

    // The system's render hands the prim manager one 16-vertex strip per drawn
    // tracer, with the tracer material, for the default alpha list (code 3).
    ASSERT_NE(m_pPrims, nullptr);
    m_pPrims->ResetBatches();
    pSystem->Render();
    EXPECT_EQ(CountAlphaStrips(*m_pPrims, kDemoTracerMaterial, 16), pPool->GetLiveCount());
    m_pPrims->ResetBatches();

    // The heads and the first history points, lit and multiplied to black.
    std::vector<OvVector3> places;
    const auto readPlaces = [&] {
        for (uint32_t i = 0; i < pPool->GetLiveCount(); ++i)
        {
            const OvSgTracerParticle& r = *pPool->GetRecord(i);
            if (r.m_Position.y > base.y + 0.3f)
                places.push_back((r.m_aHistory[0] + r.m_aHistory[1]) * 0.5f);
        }
        return places;
    };
    OvDefMaterialNode* pLit = pDef->GetMaterial();
    OvNodeBase::Release(pLit);
    // The blend adds the source times its alpha: the lit frame's colour add
    // brings the alpha too, whatever a texture made in an earlier test's
    // context reads as here.
    const float fSavedAlpha = pLit->ColourAdd.a;
    pLit->ColourAdd.a = 1.0f;
    const OvDemoLitPlaces seen =
        CompareLitPlaces(pLit, [this] { Frame(); }, m_pCameras->GetDefaultCamera(), readPlaces);
    pLit->ColourAdd.a = fSavedAlpha;
    EXPECT_GT(seen.m_iOnScreen, int(places.size()) / 2) << "the spray is in view";
    EXPECT_GT(seen.m_iBrighter, seen.m_iOnScreen / 3) << "the ribbons light up the trail above the emitter";
    for (OvShader* pShader : HeldShaders())
        EXPECT_FALSE(pShader->OwnsPrograms()) << "a program the demo's cache does not hold";
}
