// The demo act end to end: the game application loads the act the generator
// wrote through the real loader, the real window layer draws it through the
// default camera, which the follow camera holds behind the player's character,
// while the physics manager steps at a fixed 1/60 s; the boxes rest on the
// floor, the wheel turns, the sounds play on OpenAL Soft's null back end, the
// player walks with the keyboard, meets the walls, the pillars, the examine
// box, the checkpoint, the HUD's radar and the objectives, and the act ends.
#include "OvDemoEpisodeRunTest.h"

// What every vertex of the level receives without the lights (the entity vertex
// program's ambient term).
constexpr float kAmbient = 0.4f;

// The light the entity program gives a point: the ambient, plus each light's
// colour fading linearly with the distance to nothing at its radius.
OvVector3 LightAt(const OvVector3& at)
{
    OvVector3 sum(kAmbient, kAmbient, kAmbient);
    for (const OvDemoLight& light : OvDemoLights())
    {
        const OvVector3 d = at - OvVector3(light.m_afPosition[0], light.m_afPosition[1], light.m_afPosition[2]);
        const float fReach = std::max(0.0f, 1.0f - d.Length() / light.m_fRadius);
        sum = sum + OvVector3(light.m_afColour[0], light.m_afColour[1], light.m_afColour[2]) * fReach;
    }
    return sum;
}

// The god rays under the warm light, switched on after a frame drawn without
// them (plain): the pixels on the line from the node's place on the screen to
// the nearest edge come out brighter. The light follows the node while the
// shadow manager has its first cascade camera.
void OvDemoEpisodeRunTest::CheckGodRays(const OvCapturedFrame& plain)
{
    OvSfxManager* pSfx = OvSfxManager::Get();
    auto* pRays = dynamic_cast<OvSgGodRays*>(pSfx->FindSgNodeByName(kDemoGodRaysName));
    ASSERT_NE(pRays, nullptr) << "the project holds no god rays";
    const OvDemoLight& warm = OvDemoLights().front();
    const OvVector3 place(warm.m_afPosition[0] + kDemoGodRaysOffset[0], warm.m_afPosition[1] + kDemoGodRaysOffset[1],
                          warm.m_afPosition[2] + kDemoGodRaysOffset[2]);
    ASSERT_NE(pRays->GetLocalMatrix(), nullptr);
    EXPECT_LT((pRays->GetLocalMatrix()->GetTranslation() - place).Length(), 1e-3f);
    EXPECT_EQ(pRays->Exposure, 0.05f);
    OvNodeBase::Release(pRays);
    OvShadowManager* pShadows = OvShadowManager::Get();
    ASSERT_NE(pShadows, nullptr);
    OvSgCameraNode* pSavedCascade = pShadows->m_apCascadeCameras[0];
    if (!pSavedCascade)
        pShadows->m_apCascadeCameras[0] = m_pCameras->GetDefaultCamera();
    OvCapturedFrame lit;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &lit);
    pSfx->m_uiEnableGodRays = 1;
    // Frames as the game runs them: the clock's own tick is the frame's one
    // count, so the frame copy the rays sample counts as sampled in the next.
    for (int i = 0; i < 120; ++i)
    {
        m_pClock->m_fFrameTime = 1.0f / 60.0f;
        OvPhysicsManager::Get()->PostUpdate();
        m_pWindows->RenderAllWindows();
    }
    OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
    pShadows->m_apCascadeCameras[0] = pSavedCascade;
    ASSERT_EQ(lit.m_uiWidth, uint32_t(kPictureSize));

    const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(place);
    const float fX = s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE;
    const float fY = kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE;
    ASSERT_TRUE(fX >= 0.0f && fX < kPictureSize && fY >= 0.0f && fY < kPictureSize) << fX << ", " << fY;
    const float afDistances[4] = {fX, kPictureSize - 1 - fX, fY, kPictureSize - 1 - fY};
    const int iEdge = int(std::min_element(afDistances, afDistances + 4) - afDistances);
    const float fDx = iEdge == 0 ? -1.0f : iEdge == 1 ? 1.0f : 0.0f;
    const float fDy = iEdge == 2 ? -1.0f : iEdge == 3 ? 1.0f : 0.0f;
    for (float f = 0.2f; f < 0.95f; f += 0.15f)
    {
        const int32_t iX = int32_t(fX + fDx * afDistances[iEdge] * f);
        const int32_t iY = int32_t(fY + fDy * afDistances[iEdge] * f);
        const size_t i = (size_t(iY) * kPictureSize + size_t(iX)) * 4;
        const int iLit = lit.m_Pixels[i] + lit.m_Pixels[i + 1] + lit.m_Pixels[i + 2];
        const int iPlain = plain.m_Pixels[i] + plain.m_Pixels[i + 1] + plain.m_Pixels[i + 2];
        EXPECT_GT(iLit, iPlain + 3) << "no shaft at " << iX << ", " << iY;
    }
}

TEST_F(OvDemoEpisodeRunTest, TheActLoadsItsBoxesRestWhereTheWindowShowsThemItsWheelTurnsAndItsSoundsPlay)
{
    const OvDemoGodRaysOff raysOff;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    const std::map<std::string, OvSgBodyNode*> boxes = Boxes();
    ASSERT_EQ(boxes.size(), OvDemoBoxes().size());
    // Their definitions, stored whole in the collision chunks, make moving boxes of their mass.
    for (const auto& [name, pBody] : boxes)
    {
        EXPECT_FALSE(pBody->IsStatic()) << name;
        EXPECT_FLOAT_EQ(pBody->m_fMass, kDemoBoxMass) << name;
        auto* pGroup = dynamic_cast<OvCollShapeGroup*>(pBody->GetShape());
        ASSERT_NE(pGroup, nullptr) << name;
        EXPECT_NE(dynamic_cast<OvCollShapeBox*>(pGroup->GetEntry(0).pShape), nullptr) << name;
    }

    OvCapturedFrame frame;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &frame);
    auto* pWheel = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoWheelName));
    auto* pAmbience = dynamic_cast<OvSgAudioNode*>(InstanceOf(kDemoAmbienceName));
    auto* pChime = dynamic_cast<OvSgAudioNode*>(InstanceOf(kDemoChimeName));
    ASSERT_NE(pWheel, nullptr);
    ASSERT_NE(pAmbience, nullptr);
    ASSERT_NE(pChime, nullptr);
    for (const OvDemoLight& light : OvDemoLights())
        ASSERT_NE(dynamic_cast<OvSgLightNode*>(InstanceOf(light.m_pcName)), nullptr) << light.m_pcName;
    auto* pMirror = dynamic_cast<OvSgReflectorNode*>(InstanceOf(kDemoMirrorName));
    ASSERT_NE(pMirror, nullptr);
    // Reflectors on, as the default graphics quality has them (the test's
    // application reads no settings).
    OvEntityManager::Get()->m_uiEnableReflectors = 1;
    std::map<std::string, OvVector3> second;   // a second before the end
    std::vector<OvMatrix44> turns;             // the wheel's world matrix every 30 frames
    int iChimes = 0;
    bool bChiming = false;
    for (int i = 0; i < 300; ++i)
    {
        Frame();
        if (i == 239)
            for (const auto& [name, pBody] : boxes)
                second[name] = pBody->GetPosition();
        if (i % 30 == 29)
            turns.push_back(pWheel->GetWorldMatrix(OtherFrameBufferIndex.load()));
        if (pChime->IsPlaying() && !bChiming)
            ++iChimes;
        bChiming = pChime->IsPlaying();
    }

    // The wheel turned about the axis towards the camera where the animator
    // stands: its axes changed from one sample to the next, its position and its
    // turning axis did not.
    for (size_t k = 0; k < turns.size(); ++k)
    {
        SCOPED_TRACE(k);
        const OvMatrix44& m = turns[k];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[3][c], kDemoWheelPosition[c], 1e-3f);
        EXPECT_NEAR(m.m[2][2], 1.0f, 1e-3f);
        if (k > 0)
        {
            EXPECT_GT(std::abs(m.m[0][0] - turns[k - 1].m[0][0]) + std::abs(m.m[0][1] - turns[k - 1].m[0][1]),
                      0.1f)
                << "the wheel did not turn";
        }
    }
    // The ambience plays on from the start; the channel's pulse started the chime.
    EXPECT_TRUE(pAmbience->IsPlaying());
    EXPECT_EQ(pAmbience->GetState(), uint32_t(Ov_SgAn_Playing));
    EXPECT_TRUE(OvAudioManager::Get()->IsInActiveList(pAmbience));
    EXPECT_NE(pAmbience->GetHandle(), nullptr);
    EXPECT_GE(iChimes, 1) << "the wheel's channel never started its chime";
    // The stream's trigger value is up from its first frame: the chime starts
    // with the act, and again at later turns. A sound bound to a channel
    // first waits for it, then reads it, so it starts a frame or two after the
    // hum: within the first tenth of a second.
    std::map<std::string, std::vector<uint32_t>> started;
    for (const OvAudioManagerBase::StartedSound& sound : OvAudioManager::Get()->GetStartedSounds())
        started[sound.m_Name].push_back(sound.m_uiFrame);
    const std::vector<uint32_t>& hums = started[pAmbience->GetName()];
    const std::vector<uint32_t>& chimes = started[pChime->GetName()];
    ASSERT_EQ(hums.size(), 1u);
    ASSERT_GE(chimes.size(), 2u);
    EXPECT_EQ(chimes[0], hums[0]) << "the chime did not start with the act";
    ASSERT_EQ(frame.m_uiWidth, uint32_t(kPictureSize));

    // The mirror's glass was on screen, so the reflector drew the room into its
    // texture, which no longer holds the colour it was made with.
    auto* pMirrorTexture = dynamic_cast<OvDefTextureNode*>(pMirror->m_pTexture);
    ASSERT_NE(pMirrorTexture, nullptr);
    ASSERT_NE(pMirrorTexture->GetResource(), nullptr);
    const std::vector<uint8_t> texels = OvGLTestContext::ReadTexture(pMirrorTexture->GetResource()->GetName(), 0);
    ASSERT_EQ(texels.size(), size_t(kDemoMirrorSize) * kDemoMirrorSize * 4);
    const uint8_t* pMirrorCentre = &texels[(size_t(kDemoMirrorSize / 2) * kDemoMirrorSize + kDemoMirrorSize / 2) * 4];
    EXPECT_FALSE(pMirrorCentre[0] == kDemoMirrorColour.r && pMirrorCentre[1] == kDemoMirrorColour.g &&
                 pMirrorCentre[2] == kDemoMirrorColour.b)
        << "the mirror's texture was never drawn into";
    // Where nothing is drawn the reflection shows the room's black clear
    // colour, never a flat colour of its own: no texel is saturated red.
    size_t uiRed = 0;
    for (size_t i = 0; i < texels.size(); i += 4)
        uiRed += texels[i] > 200 && texels[i + 1] < 40 && texels[i + 2] < 40 ? 1 : 0;
    EXPECT_EQ(uiRed, 0u) << "the mirror's sky is red";
    // The mirror shows the lit room as the window does. Each floor tile whose
    // centre the reflection camera puts well inside the texture has there the
    // colour the room's lighting gives it, as the window's floor and boxes below
    // do: the sandstone under the tile's tone, lit by the ambient and the lights
    // as they reach it. (A reflection seen from under the floor shows a wall or
    // the sky there; one lit by the ambient alone has under half the blue the
    // cool light gives the tiles near the mirror.) The reflection is drawn with
    // its top at texture row 0.
    const OvMatrix44& reflection = pMirror->GetReflectionCamera()->m_ViewProjection;
    int iTiles = 0;
    for (int i = 0; i < int(kDemoRoomMax[0] - kDemoRoomMin[0]) / 2; ++i)
        for (int j = 0; j < int(kDemoRoomMax[1] - kDemoRoomMin[1]) / 2; ++j)
        {
            const OvVector3 tile(kDemoRoomMin[0] + 1.0f + 2.0f * float(i), kDemoFloorHeight,
                                 kDemoRoomMin[1] + 1.0f + 2.0f * float(j));
            auto Clip = [&](int c) {
                return tile.x * reflection.m[0][c] + tile.y * reflection.m[1][c] + tile.z * reflection.m[2][c] +
                       reflection.m[3][c];
            };
            const float fW = Clip(3);
            const float fU = 0.5f * (Clip(0) / fW + 1.0f) * kDemoMirrorSize;
            const float fV = 0.5f * (1.0f - Clip(1) / fW) * kDemoMirrorSize;
            if (!(fW > 0.0f) || fU < 4.0f || fU > kDemoMirrorSize - 4.0f || fV < 4.0f || fV > kDemoMirrorSize - 4.0f)
                continue;
            const OvRGBA tone = (i + j) % 2 ? OvRGBA(255, 255, 255, 255) : OvRGBA(190, 200, 215, 255);
            const OvVector3 light = LightAt(tile);
            const float afExpected[3] = {tone.r * 214.0f / 255.0f * light.x, tone.g * 170.0f / 255.0f * light.y,
                                         tone.b * 112.0f / 255.0f * light.z};
            const uint8_t* pTexel = &texels[(size_t(fV) * kDemoMirrorSize + size_t(fU)) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pTexel[c], afExpected[c], 0.08f * afExpected[c] + 6.0f)
                    << "channel " << c << " of the tile at x " << tile.x << ", z " << tile.z;
            ++iTiles;
        }
    EXPECT_GT(iTiles, 0) << "no floor tile in the mirror";

    // Each box fell and rests on the floor.
    for (const OvDemoBox& box : OvDemoBoxes())
    {
        SCOPED_TRACE(box.m_Name);
        const OvVector3 at = boxes.at(box.m_Name)->GetPosition();
        EXPECT_LT(at.y, box.m_afCentre[1] - 0.5f) << "it did not fall";
        EXPECT_NEAR(at.y, kDemoFloorHeight + box.m_fHalf, 0.01f);
        EXPECT_GT(at.y - box.m_fHalf, kDemoFloorHeight - 0.01f) << "below the floor";
        EXPECT_LT((at - second[box.m_Name]).Length(), 0.01f) << "still moving in the last second";

        // Its colour where WorldToScreen puts its centre: one of its faces, the
        // level's plaster texture times the vertex colour in that face's shade
        // (the same fraction of every channel), lit by the ambient and the lights
        // as they reach the box's centre.
        const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(at);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        ASSERT_TRUE(iX >= 0 && iX < kPictureSize && iY >= 0 && iY < kPictureSize) << iX << ", " << iY;
        const uint8_t* p = &frame.m_Pixels[(size_t(iY) * kPictureSize + size_t(iX)) * 4];
        const OvVector3 light = LightAt(at);
        const float afBase[3] = {box.m_Colour.r * 236.0f / 255.0f * light.x, box.m_Colour.g * 232.0f / 255.0f * light.y,
                                 box.m_Colour.b * 220.0f / 255.0f * light.z};
        float fLow = 2.0f, fHigh = 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            const float fShade = (float(p[c]) + 0.5f) / (afBase[c] + 0.5f);
            fLow = std::min(fLow, fShade);
            fHigh = std::max(fHigh, fShade);
        }
        EXPECT_TRUE(fLow > 0.4f && fHigh < 1.05f && fHigh - fLow < 0.1f)
            << "(" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ") at (" << iX << ", " << iY
            << ") is no shade of the box's colour";
    }
    // The pixel where WorldToScreen puts a point, null off the picture.
    auto PixelAt = [&](const OvVector3& at) -> const uint8_t* {
        const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(at);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        if (iX < 0 || iX >= kPictureSize || iY < 0 || iY >= kPictureSize)
            return nullptr;
        return &frame.m_Pixels[(size_t(iY) * kPictureSize + size_t(iX)) * 4];
    };
    // The player stands in front of the camera: its blue suit where its chest is.
    const uint8_t* pChest = PixelAt(OvVector3(kDemoPlayerPosition[0], kDemoFloorHeight + 0.65f * kDemoPlayerHeight,
                                              kDemoPlayerPosition[2] - 0.14f));
    ASSERT_NE(pChest, nullptr);
    EXPECT_GT(pChest[2], pChest[0] + 40) << "(" << int(pChest[0]) << ", " << int(pChest[1]) << ", "
                                         << int(pChest[2]) << ") is not the player's suit";
    // The floor between the player and the stack, the clear colour high above.
    const uint8_t* pTop = &frame.m_Pixels[(size_t(kPictureSize - 2) * kPictureSize + kPictureSize / 2) * 4];
    const uint8_t* pBottom = PixelAt(OvVector3(0.0f, kDemoFloorHeight, 6.0f));
    ASSERT_NE(pBottom, nullptr);
    EXPECT_EQ(pTop[0] + pTop[1] + pTop[2], 0) << "the clear colour above";
    EXPECT_GT(pBottom[0] + pBottom[1] + pBottom[2], 200) << "the floor";
    for (OvShader* pShader : HeldShaders())
        EXPECT_FALSE(pShader->OwnsPrograms()) << "a program the demo's cache does not hold";

    // That floor is brighter than its tiles (either tone) under
    // the ambient alone, and warmer: the lights reach it through the draw.
    int iUnlitSum = 0, iUnlitWarmth = 0;
    for (const OvRGBA tone : {OvRGBA(255, 255, 255, 255), OvRGBA(190, 200, 215, 255)})
    {
        const float r = tone.r * 214.0f / 255.0f * kAmbient, g = tone.g * 170.0f / 255.0f * kAmbient,
                    b = tone.b * 112.0f / 255.0f * kAmbient;
        iUnlitSum = std::max(iUnlitSum, int(r + g + b + 1.5f));
        iUnlitWarmth = std::max(iUnlitWarmth, int(r - b + 1.0f));
    }
    EXPECT_GT(pBottom[0] + pBottom[1] + pBottom[2], iUnlitSum + 60) << "the lights did not brighten the floor";
    EXPECT_GT(pBottom[0] - pBottom[2], iUnlitWarmth + 30) << "the warm light did not tint the floor";

    // The baked glow reaches the teal and violet pillars: their samples carry its
    // green constant term into pixel register 13, which the entity program adds.
    // The gold pillar samples the dark room volume.
    const struct
    {
        const char* m_pcName;
        float m_fGreen;
    } pillars[] = {{"Demo_Pillar_Teal", kDemoGlowGreen}, {"Demo_Pillar_Violet", kDemoGlowGreen},
                   {"Demo_Pillar_Gold", 0.0f}};
    for (const auto& p : pillars)
    {
        auto* pPillar = dynamic_cast<OvSgEntityNode*>(InstanceOf(p.m_pcName));
        ASSERT_NE(pPillar, nullptr) << p.m_pcName;
        EXPECT_EQ(pPillar->m_ShLighting.m_uiFlags & 1u, 1u) << p.m_pcName;
        EXPECT_FLOAT_EQ(pPillar->m_ShLighting.m_aCoefficients[0].y, p.m_fGreen) << p.m_pcName;
        EXPECT_FLOAT_EQ(pPillar->m_ShLighting.m_aCoefficients[0].x, 0.0f) << p.m_pcName;
    }
    CheckGodRays(frame);
}

// The player's character: the load's link makes the human-controlled actor the
// player and the follow camera's target under player control, the follow camera
// puts the default camera behind it, and the "w" key, read by the input control
// node under the actor, walks it forward at no more than its top speed while the
// camera follows; let go, it stops.
TEST_F(OvDemoEpisodeRunTest, ThePlayerWalksForwardUnderTheFollowCamera)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    auto* pBody = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName));
    auto* pInput = dynamic_cast<OvSgThirdPersonInputControlNode*>(InstanceOf(kDemoPlayerInputName));
    ASSERT_NE(pActor, nullptr);
    ASSERT_NE(pBody, nullptr);
    ASSERT_NE(pInput, nullptr);
    EXPECT_EQ(pActor->Current_ActorType, 0u);
    EXPECT_EQ(pActor->GetTransformNode(), pBody);
    EXPECT_EQ(pInput->GetParent(), pActor);
    EXPECT_EQ(pActor->GetAnimationControllerLink(), 1u) << "the input control would not feed the actor";
    EXPECT_EQ(m_pAdventure->GetPlayerActorNode(), pActor);
    EXPECT_EQ(m_pAdventure->GetCameraTargetActor(), pActor);

    OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
    ASSERT_NE(pCamera, nullptr);
    const OvVector3 start = pBody->WorldMatrix().GetTranslation();
    EXPECT_NEAR(start.x, kDemoPlayerPosition[0], 1e-4f);
    EXPECT_NEAR(start.y, kDemoPlayerPosition[1], 1e-4f);
    EXPECT_NEAR(start.z, kDemoPlayerPosition[2], 1e-4f);
    // Behind the actor (along its facing, +z), above its feet, within a few
    // metres, and looking at it.
    auto ExpectCameraBehind = [&](const char* pcWhen) {
        SCOPED_TRACE(pcWhen);
        const OvMatrix44 actor = pBody->WorldMatrix();
        const OvMatrix44 camera = pCamera->WorldMatrix();
        const OvVector3 toActor = actor.GetTranslation() - camera.GetTranslation();
        const OvVector3 facing = actor.GetRow(2);
        EXPECT_GT(toActor.Dot(facing), 1.0f) << "not behind the actor";
        EXPECT_LT(std::abs(toActor.x), 0.5f) << "off to the side";
        EXPECT_GT(-toActor.y, 0.5f) << "not above its feet";
        EXPECT_LT(toActor.Length(), 6.0f);
        OvVector3 view = camera.GetRow(2);
        view.Normalise();
        OvVector3 toHead = toActor + OvVector3(0.0f, kDemoPlayerHeight * 0.8f, 0.0f);
        toHead.Normalise();
        EXPECT_GT(view.Dot(toHead), 0.9f) << "not looking at the actor";
    };
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(pActor->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_HUMANCONTROL);
    // The player is the light manager's focus of the frame being drawn, and the
    // shadow height cut measures from it: a caster more than
    // "ShadowClipPlaneHeight" above the player's centre is left out of shadow
    // maps, one less is not. Read as the frame ends, before the clock ticks.
    {
        struct Seen
        {
            uint32_t m_uiClock = 0;
            uint32_t m_uiFocusFrame = 0;
            const OvNodeBase* m_pFocus = nullptr;
            float m_fCentre = 0.0f;
            bool m_bCut = false;
            bool m_bCutBelow = true;
        } seen;
        OvWindowManager::SetBeforeEndRenderHook(
            [](OvWindowManager*, void* pUser) {
                Seen& rSeen = *static_cast<Seen*>(pUser);
                const OvLightManager* pLights = OvLightManager::Get();
                const OvShadowManager* pShadows = OvShadowManager::Get();
                if (!pLights || !pShadows)
                    return;
                rSeen.m_uiClock = OvEntityClockFrame();
                rSeen.m_uiFocusFrame = pLights->FocusFrame;
                rSeen.m_pFocus = pLights->FocusNode;
                rSeen.m_fCentre = pLights->FocusPoint.y;
                const float fClip = pShadows->ShadowClipPlaneHeight;
                rSeen.m_bCut = OvShadowClipCutsCaster(rSeen.m_fCentre + fClip + 0.25f, rSeen.m_uiClock);
                rSeen.m_bCutBelow = OvShadowClipCutsCaster(rSeen.m_fCentre + fClip - 0.25f, rSeen.m_uiClock);
            },
            &seen);
        Frame();
        OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
        ASSERT_NE(OvShadowManager::Get(), nullptr);
        EXPECT_EQ(OvShadowManager::Get()->ShadowClipPlaneHeight, 3.0f);
        EXPECT_EQ(seen.m_pFocus, pBody);
        EXPECT_NE(seen.m_uiClock, 0u);
        EXPECT_EQ(seen.m_uiFocusFrame, seen.m_uiClock);
        EXPECT_GT(seen.m_fCentre, start.y - 1e-3f);
        EXPECT_LT(seen.m_fCentre, start.y + kDemoPlayerHeight);
        EXPECT_TRUE(seen.m_bCut);
        EXPECT_FALSE(seen.m_bCutBelow);
    }
    EXPECT_LT((pBody->WorldMatrix().GetTranslation() - start).Length(), 1e-4f) << "it moved without input";
    ExpectCameraBehind("standing");
    const OvVector3 cameraStart = pCamera->WorldMatrix().GetTranslation();

    // "w" held: the input control node walks the actor forward, relative to
    // the camera (which looks along +z), over the frames its key ramp takes.
    OpenInput();
    if (HasFatalFailure())
        return;
    Key(true, 'w');
    constexpr int kWalkFrames = 90;
    for (int i = 0; i < kWalkFrames; ++i)
        Frame();
    EXPECT_GT(pInput->inputState.move[2], 0.9f);
    const OvVector3 walked = pBody->WorldMatrix().GetTranslation() - start;
    EXPECT_GT(walked.z, 1.0f) << "it did not walk forward";
    EXPECT_LT(walked.z, kDemoPlayerMaxSpeed * kWalkFrames / 60.0f + 1e-3f) << "faster than its top speed";
    EXPECT_LT(std::abs(walked.x), 0.05f);
    EXPECT_NEAR(walked.y, 0.0f, 1e-4f);
    EXPECT_GT(pActor->CurrentSpeedMps, 1.0f);
    EXPECT_GT((pCamera->WorldMatrix().GetTranslation() - cameraStart).z, 0.5f) << "the camera stayed behind";
    ExpectCameraBehind("walking");

    // Let go, it slows to a stop.
    Key(false, 'w');
    for (int i = 0; i < 180; ++i)
        Frame();
    EXPECT_LT(pActor->CurrentSpeedMps, 0.05f);
    ExpectCameraBehind("stopped");
}

// The examine box stands one metre in front of the player's start with an
// interactable of Interact_Type 1 on its entity.
TEST_F(OvDemoEpisodeRunTest, TheExamineBoxOneMetreAheadOfThePlayerCarriesAnExamineInteractable)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    auto* pExamine = dynamic_cast<OvSgInteractableNode*>(InstanceOf(kDemoExamineName));
    ASSERT_NE(pExamine, nullptr);
    EXPECT_EQ(pExamine->GetInteractType(), uint32_t(OV_INTERACT_EXAMINE));
    auto* pBox = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoExamineBoxName));
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pExamine->GetParent(), pBox);
    Frame();
    Frame();
    pExamine->Update();
    OvVector3 at;
    ASSERT_TRUE(pExamine->GetWorldFocusPoint(&at, FrameBufferIndex.load())) << "it focuses on the box";
    const float afAt[3] = {at.x, at.y, at.z};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(afAt[c], kDemoExamineBoxPosition[c], 1e-4f);
    EXPECT_NEAR(at.z - kDemoPlayerPosition[2], 1.0f, 1e-4f);
}

// The act's intro script, run by the act: black in its first update, back
// after a second, then the bars in, and out three seconds later, all through
// the overlay as the scripts reach it.
TEST_F(OvDemoEpisodeRunTest, TheIntroScriptCutsToBlackFadesBackAndShowsTheBarsForThreeSeconds)
{
    struct RecordingOverlay : public OvScriptOverlay
    {
        void SetLetterBox(uint32_t uiValue) override { Record(uiValue ? "ShowLetterBox" : "HideLetterBox"); }
        void CutLetterBox(int32_t bOn) override { Record(bOn ? "CutToLetterBox" : "CutFromLetterBox"); }
        void Fade(int32_t bOut) override { Record(bOut ? "ShowFade" : "HideFade"); }
        void CutFade(int32_t bOn) override { Record(bOn ? "CutToFade" : "CutFromFade"); }
        void Record(const char* pcCall) { m_Calls.emplace_back(pcCall, m_iFrame); }
        std::vector<std::pair<std::string, int>> m_Calls;
        int m_iFrame = 0;
    } overlay;
    OvScriptOverlay* pSaved = OvGetScriptGameServices().m_pOverlay;
    OvGetScriptGameServices().m_pOverlay = &overlay;
    // The game runs its scripts through the script manager, as the program opens it.
    OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
    ASSERT_NE(pLua, nullptr);
    pLua->SuspendScripts(0);
    ASSERT_EQ(pLua->Open(), 1);
    pLua->CreateRuntimeData();
    LoadDemoAct();
    if (!HasFatalFailure())
    {
        auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoIntroScriptName));
        EXPECT_NE(pScript, nullptr);
        for (overlay.m_iFrame = 0; overlay.m_iFrame < 6 * 60; ++overlay.m_iFrame)
            Frame();
    }
    OvGetScriptGameServices().m_pOverlay = pSaved;
    ASSERT_EQ(overlay.m_Calls.size(), 4u);
    const char* const apcOrder[] = {"CutToFade", "HideFade", "ShowLetterBox", "HideLetterBox"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(overlay.m_Calls[i].first, apcOrder[i]);
    EXPECT_LE(overlay.m_Calls[0].second, 1) << "in its first update";
    EXPECT_NEAR(overlay.m_Calls[1].second - overlay.m_Calls[0].second, kDemoIntroFadeSeconds * 60, 2);
    EXPECT_EQ(overlay.m_Calls[2].second, overlay.m_Calls[1].second);
    EXPECT_NEAR(overlay.m_Calls[3].second - overlay.m_Calls[2].second, kDemoIntroLetterBoxSeconds * 60, 2);
}

// A checkpoint of the demo act: the player walks, a behaviour is pushed and its
// saved state changed, the save is written, then the act loads again and the
// save is restored into it: the player's place and saved state come back, and
// nothing is said about ignored fields.
TEST_F(OvDemoEpisodeRunTest, ACheckpointBringsThePlayerBackAfterTheActLoadsAgain)
{
    const char* pcOldConfig = std::getenv("XDG_CONFIG_HOME");
    struct RestoreConfig
    {
        bool m_bHad;
        std::string m_Old;
        ~RestoreConfig()
        {
            if (m_bHad)
                setenv("XDG_CONFIG_HOME", m_Old.c_str(), 1);
            else
                unsetenv("XDG_CONFIG_HOME");
        }
    } restoreConfig{pcOldConfig != nullptr, pcOldConfig ? pcOldConfig : ""};
    setenv("XDG_CONFIG_HOME", (m_Folder / "config").string().c_str(), 1);

    LoadDemoAct();
    if (HasFatalFailure())
        return;
    auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    auto* pBody = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName));
    ASSERT_NE(pActor, nullptr);
    ASSERT_NE(pBody, nullptr);
    OpenInput();
    if (HasFatalFailure())
        return;
    Key(true, 'w');
    for (int i = 0; i < 60; ++i)
        Frame();
    Key(false, 'w');
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(m_pAdventure->m_iEpisode, 1);
    EXPECT_EQ(m_pAdventure->m_iAct, 1);
    const OvVector3 start(kDemoPlayerPosition[0], kDemoPlayerPosition[1], kDemoPlayerPosition[2]);
    const OvVector3 place = pBody->WorldMatrix().GetTranslation();
    ASSERT_GT((place - start).Length(), 0.5f) << "the player did not walk";
    // A behaviour pushed by a script, and the other values the save keeps for the
    // restore set apart from their defaults.
    pActor->SetBehaviour("wait");
    EXPECT_EQ(pActor->SaveGame_Behaviour, int32_t(OV_ACTOR_BEHAVIOUR_WAIT));
    pActor->Current_ActorType = 1;
    pActor->m_Physics.PhysicsResponse = 0;
    // The level holds no spline: any node the application finds by name stands
    // for one (the wheel's animation stream, whose manager the test lists).
    OvSgNode* pSpline = InstanceOf("Demo_Wheel_Turn");
    ASSERT_NE(pSpline, nullptr);
    const std::string splineName = pSpline->GetName();
    pSpline->AddRef();
    OvNodeBase::Release(pActor->m_AIManager.CurrentSpline);
    pActor->m_AIManager.CurrentSpline = pSpline;
    ASSERT_EQ(m_pAdventure->WriteSaveGame(), 1);

    // The act loads again (its numbers forgotten, the save's own load runs) and
    // the frames restore the save into it.
    m_pAdventure->m_iAct = -1;
    testing::internal::CaptureStderr();
    const bool bLoading = m_pAdventure->LoadSaveGame(-1, 1);
    const bool bActRequested = Game().m_pPendingLoad != nullptr;
    if (bLoading)
        AdoptRequestedAct();
    for (int i = 0; i < 10 && m_pAdventure->m_iActLoadState != 0; ++i)
        Frame();
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bLoading);
    EXPECT_TRUE(bActRequested) << "the act was not loaded again";
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_pAdventure->m_iActLoadState, 0);
    EXPECT_EQ(report.find("ignored"), std::string::npos) << report;

    pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    pBody = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName));
    ASSERT_NE(pActor, nullptr);
    ASSERT_NE(pBody, nullptr);
    EXPECT_LT((pBody->WorldMatrix().GetTranslation() - place).Length(), 1e-3f) << "the player is not where it was saved";
    EXPECT_EQ(pActor->SaveGame_Behaviour, int32_t(OV_ACTOR_BEHAVIOUR_WAIT));
    EXPECT_EQ(pActor->Current_ActorType, 1u);
    EXPECT_EQ(pActor->m_Physics.PhysicsResponse, 0u);
    ASSERT_NE(pActor->m_AIManager.CurrentSpline, nullptr);
    EXPECT_EQ(pActor->m_AIManager.CurrentSpline->GetName(), splineName);
    EXPECT_EQ(m_pAdventure->m_iEpisode, 1);
    EXPECT_EQ(m_pAdventure->m_iAct, 1);
}

// The room holds the player: "w" held for eight seconds walks it from the start
// up to the back wall, where the navigation mesh's upright faces stop it, on
// the floor all the way; the follow camera stays inside the room behind it.
TEST_F(OvDemoEpisodeRunTest, TheWallsHoldThePlayerOnTheFloorInsideTheRoom)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    auto* pBody = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName));
    ASSERT_NE(pActor, nullptr);
    ASSERT_NE(pBody, nullptr);
    ASSERT_NE(InstanceOf(kDemoNavMeshName), nullptr) << "the navigation mesh was not placed";
    OvSgCameraNode* pCamera = m_pCameras->GetDefaultCamera();
    ASSERT_NE(pCamera, nullptr);
    const float fRadius = pActor->m_Physics.m_fRadius;

    auto ExpectInside = [&](const OvVector3& at, float fMargin, const char* pcWhat) {
        EXPECT_GT(at.x, kDemoRoomMin[0] + fMargin) << pcWhat;
        EXPECT_LT(at.x, kDemoRoomMax[0] - fMargin) << pcWhat;
        EXPECT_GT(at.z, kDemoRoomMin[1] + fMargin) << pcWhat;
        EXPECT_LT(at.z, kDemoRoomMax[1] - fMargin) << pcWhat;
    };
    OpenInput();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    Key(true, 'w');
    float fLowest = 1e9f, fHighest = -1e9f;
    for (int i = 0; i < 480; ++i)
    {
        Frame();
        const OvVector3 at = pBody->WorldMatrix().GetTranslation();
        fLowest = std::min(fLowest, at.y);
        fHighest = std::max(fHighest, at.y);
        ExpectInside(pCamera->WorldMatrix().GetTranslation(), 0.0f, "the camera left the room");
        if (HasFailure())
            return;
    }
    const OvVector3 end = pBody->WorldMatrix().GetTranslation();
    // Its body's half width is under 0.4 m: the cylinder may sink a little.
    ExpectInside(end, fRadius * 0.6f, "the player is in the wall or beyond it");
    EXPECT_GT(end.z, kDemoRoomMax[1] - fRadius - 1.0f) << "it did not reach the back wall";
    // The Skarnthrall's body stands before the back wall on this line: the
    // player slides round it, less than a metre aside.
    EXPECT_NEAR(end.x, kDemoPlayerPosition[0], 0.8f);
    EXPECT_NEAR(fLowest, kDemoFloorHeight, 0.02f) << "it sank";
    EXPECT_NEAR(fHighest, kDemoFloorHeight, 0.02f) << "it rose";

    Key(false, 'w');
}

// Started in front of a pillar, the player walks up to it and stops there
// instead of entering it. The start lies past the lights terminal's box, which
// stands before the gold pillar, a little aside.
TEST_F(OvDemoEpisodeRunTest, APillarStopsThePlayer)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    auto* pBody = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoPlayerName));
    ASSERT_NE(pActor, nullptr);
    ASSERT_NE(pBody, nullptr);
    const float fRadius = pActor->m_Physics.m_fRadius;
    const OvDemoPillar& pillar = OvDemoPillars()[1];
    OvMatrix44 place;
    const float fStartZ = pillar.m_afCentre[1] - 1.2f;
    place.SetTranslation(OvVector3(pillar.m_afCentre[0], kDemoFloorHeight, fStartZ));
    PlaceActor(pActor, place);
    OpenInput();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_LT(m_pCameras->GetDefaultCamera()->WorldMatrix().GetTranslation().z, fStartZ)
        << "the camera is not behind the player";
    Key(true, 'w');
    for (int i = 0; i < 180; ++i)
        Frame();
    Key(false, 'w');
    const OvVector3 stopped = pBody->WorldMatrix().GetTranslation();
    // Its body's half width is under 0.4 m: the cylinder may sink a little.
    EXPECT_LT(stopped.z, pillar.m_afCentre[1] - kDemoPillarHalf - fRadius * 0.6f) << "it walked into the pillar";
    EXPECT_GT(stopped.z, pillar.m_afCentre[1] - kDemoPillarHalf - fRadius - 1.0f) << "it stopped short";
    EXPECT_NEAR(stopped.x, pillar.m_afCentre[0], 0.1f);
    EXPECT_NEAR(stopped.y, kDemoFloorHeight, 0.02f);
}

TEST_F(OvDemoEpisodeRunTest, ThePlayersActorIsTaggedForTheWheel)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The inventory manager listed as the game lists it: the application's act
    // load finds it by name and has it read the act's item table.
    OvAdventureGame_InventoryManager* pInventory = OvAdventureGame_InventoryManager::Get();
    ASSERT_NE(pInventory, nullptr);
    m_Listed.back()->m_pNextManager = pInventory;
    m_Listed.push_back(pInventory);
    m_pApp->CacheManagerPointers();
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pActor = InstanceOf(kDemoPlayerActorName);
    ASSERT_NE(pActor, nullptr);
    EXPECT_STREQ(pActor->GetTagOrDefault(), kDemoPlayerTag);
    ASSERT_EQ(pInventory->GetItemTable().size(), 1u);
    EXPECT_NE(pInventory->FindItem(kDemoItemId), nullptr);
}

// The radar: the act's project holds its definition and its instance in the
// act's scene; the intro script puts the player in a stealth area, so it
// sneaks; the foe stands a few metres ahead with its back to it and has not
// noticed it. Drawn through the real prim and debug-draw managers, the foe's
// marker adds green above the centre of the picture, where the foe's bearing
// puts it on the ring; with the player no longer sneaking that green goes.
TEST_F(OvDemoEpisodeRunTest, TheRadarShowsTheCalmFoeAheadAboveTheCentreWhileThePlayerSneaks)
{
    OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
    ASSERT_NE(pLua, nullptr);
    pLua->SuspendScripts(0);
    ASSERT_EQ(pLua->Open(), 1);
    pLua->CreateRuntimeData();
    OpenDrawing();
    if (HasFatalFailure())
        return;
    // The intro switches the wheel's accumulation on; with the effects on, its
    // composite would lay the (still black) accumulation over the picture.
    ASSERT_NE(OvSfxManager::Get(), nullptr);
    const OvDemoAccumulation accumulationOff(0);
    LoadDemoAct();
    if (HasFatalFailure())
        return;

    // The project's radar, in the act's scene.
    auto* pRadar = dynamic_cast<OvSgHudRadar*>(m_pAdventure->FindSgNodeByName(kDemoRadarName));
    ASSERT_NE(pRadar, nullptr);
    auto* pDefinition = dynamic_cast<OvDefHudRadar*>(pRadar->GetDefinition());
    ASSERT_NE(pDefinition, nullptr);
    EXPECT_EQ(pDefinition->m_fRangeOutter, 40.0f);
    ASSERT_NE(pRadar->GetParent(), nullptr);
    EXPECT_STREQ(pRadar->GetParent()->GetNameOrDefault(), "Demo_Scene:0");
    OvNodeBase::Release(pRadar);

    // The foe: counted as a foe, a few metres ahead, facing the way the player faces.
    auto* pFoe = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoFoeActorName));
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pFoe, nullptr);
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_EQ(pFoe->m_uiRelationshipToHumanPlayer, 1u);
    ASSERT_NE(pFoe->GetTransformNode(), nullptr);
    ASSERT_NE(pPlayer->GetTransformNode(), nullptr);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(pPlayer->m_AIManager.StealthArea, 1u) << "the intro did not put the player in a stealth area";
    EXPECT_EQ(pPlayer->m_AIManager.Stealth, 1u) << "the player does not sneak";
    EXPECT_EQ(pFoe->m_AIManager.m_uiAlertLevel, 0u) << "the foe noticed the player";
    const OvVector3 foe = pFoe->GetTransformNode()->GetWorldPosition();
    const OvVector3 player = pPlayer->GetTransformNode()->GetWorldPosition();
    EXPECT_NEAR(foe.x, kDemoFoePosition[0], 1e-3f);
    EXPECT_NEAR(foe.z, kDemoFoePosition[2], 1e-3f);
    const OvVector3 away = pFoe->GetTransformNode()->WorldMatrix().GetRow(2);
    EXPECT_GT(away.Dot(pPlayer->GetTransformNode()->WorldMatrix().GetRow(2)), 0.99f) << "the foe faces the player";
    EXPECT_GT(away.Dot(foe - player), 0.0f) << "the player is not behind the foe";

    // Where the marker's upper half lies: the foe's bearing along the camera's
    // horizontal view, on the 400-unit ring (1000 units across the picture).
    ASSERT_NE(m_pAdventure->m_pCameraController, nullptr);
    OvSgCameraNode* pCamera = m_pAdventure->m_pCameraController->GetCamera();
    ASSERT_NE(pCamera, nullptr);
    const OvVector3 camera = pCamera->GetWorldPosition();
    OvVector3 view(player.x - camera.x, 0.0f, player.z - camera.z);
    view = view * (1.0f / view.Length());
    const OvVector3 side(view.z, 0.0f, -view.x);
    OvVector3 offset(foe.x - player.x, 0.0f, foe.z - player.z);
    const float fDistance = offset.Length();
    EXPECT_GT(fDistance, 3.0f);
    EXPECT_LT(fDistance, 6.0f);
    offset = offset * (1.0f / fDistance);
    const float fCentreX = 500.0f - 400.0f * side.Dot(offset);
    const float fCentreY = 500.0f - 400.0f * view.Dot(offset);
    EXPECT_LT(fCentreY, 200.0f) << "the marker is not above the centre";
    // Every pixel round the marker's centre (its top half and the start of its
    // tail): the effects manager's dot makes a faint, speckled marker.
    auto GreenOverMarker = [&] {
        const ::Frame frame = ReadBackBufferTarget();
        long lGreen = 0;
        const int iLeft = int((fCentreX - 60.0f) * kPictureSize / 1000.0f);
        const int iRight = int((fCentreX + 60.0f) * kPictureSize / 1000.0f);
        const int iTop = std::max(0, int((fCentreY - 90.0f) * kPictureSize / 1000.0f));
        const int iBottom = int((fCentreY + 60.0f) * kPictureSize / 1000.0f);
        for (int iY = iTop; iY <= iBottom; ++iY)
            for (int iX = iLeft; iX <= iRight; ++iX)
            {
                const Rgb c = frame.AtFromTop(iX, iY);
                lGreen += c.g - (c.r + c.b) / 2;
            }
        return lGreen;
    };
    for (int i = 0; i < 3; ++i)
        Frame();
    const long lSneaking = GreenOverMarker();
    pPlayer->m_AIManager.StealthArea = 0;
    pPlayer->m_AIManager.Stealth = 0;
    for (int i = 0; i < 3; ++i)
        Frame();
    const long lWalking = GreenOverMarker();
    EXPECT_GT(lSneaking, lWalking + 150) << "no green marker: " << lSneaking << " against " << lWalking;
}

// The application's act load has the objectives manager read act 1's file (one
// objective, three sub-objectives); the intro script adds the objective to the
// global list once its letterbox has gone.
TEST_F(OvDemoEpisodeRunTest, TheActsObjectivesAreReadAndTheIntroScriptAddsTheObjective)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    OvAdventureGame_ObjectivesManager* pObjectives = OpenObjectives();
    ASSERT_NE(pObjectives, nullptr);
    OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
    ASSERT_NE(pLua, nullptr);
    pLua->SuspendScripts(0);
    ASSERT_EQ(pLua->Open(), 1);
    pLua->CreateRuntimeData();
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(pObjectives->m_DefinedObjectives.GetCount(), 1u);
    const Objective& rDefined = pObjectives->m_DefinedObjectives[0];
    EXPECT_STREQ(rDefined.m_Id.GetCString(), kDemoObjectiveId);
    ASSERT_EQ(rDefined.m_SubObjectives.GetCount(), uint32_t(kDemoSubObjectiveCount));
    for (uint32_t i = 0; i < uint32_t(kDemoSubObjectiveCount); ++i)
        EXPECT_STREQ(rDefined.m_SubObjectives[i].m_Id.GetCString(), kDemoSubObjectiveIds[i]);
    EXPECT_TRUE(pObjectives->m_GlobalObjectives.IsEmpty());
    for (int i = 0; i < 7 * 60 && pObjectives->m_GlobalObjectives.IsEmpty(); ++i)
        Frame();
    ASSERT_EQ(pObjectives->m_GlobalObjectives.GetCount(), 1u);
    EXPECT_EQ(pObjectives->GetNumberOfQueryableObjectives(), 1);
}

// Ending the act lets its scene go whole: the player's body (with the follow
// camera's locators hung under it when the act's reset state was taken) and the
// fountain's mesh (whose saved parent was the fountain) held counted links that
// kept the body, the fountain and through them the act's scene alive. A managed
// node leaves its manager's list only at its last release, so a node of the act
// no longer listed is no longer held. After the restart the new act's body and
// scene are the only ones listed.
TEST_F(OvDemoEpisodeRunTest, EndingTheActLetsItsPlayerBodyAndSceneGo)
{
    OpenVorkanManagers();
    if (HasFatalFailure())
        return;
    const auto ListedNodes = [this] {
        std::vector<OvSgNode*> nodes;
        for (OvManagerBase* pManager = m_pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
            for (OvSgNode* p = pManager->GetFirstSgNode(); p; p = p->m_pNextInstance)
                nodes.push_back(p);
        return nodes;
    };
    const std::vector<OvSgNode*> before = ListedNodes();
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pBody = InstanceOf(kDemoPlayerName);
    ASSERT_NE(pBody, nullptr);
    OvSgNode* pScene = pBody->GetParent();
    ASSERT_NE(dynamic_cast<OvSgSceneNode*>(pScene), nullptr) << "the player's body hangs under no scene";
    // Every node the act put in its scene, by address and name; the nodes that
    // were listed before the act (the managers' own, hung in while it runs) stay.
    std::vector<std::pair<const OvSgNode*, std::string>> actNodes;
    const std::function<void(OvSgNode*)> collect = [&](OvSgNode* pNode) {
        if (std::find(before.begin(), before.end(), pNode) == before.end())
            actNodes.emplace_back(pNode, pNode->GetNameOrDefault());
        for (OvSgNode* p = pNode->GetFirstChild(); p; p = p->GetNextSibling())
            collect(p);
    };
    collect(pScene);
    const std::string bodyName = pBody->GetNameOrDefault(), sceneName = pScene->GetNameOrDefault();
    const auto Named = [&](const std::string& name) {
        std::vector<OvSgNode*> found;
        for (OvSgNode* p : ListedNodes())
            if (name == p->GetNameOrDefault())
                found.push_back(p);
        return found;
    };
    ASSERT_EQ(Named(bodyName).size(), 1u);
    ASSERT_EQ(Named(sceneName).size(), 1u);
    // The act runs a while first: the fountain sprays, the follow camera follows.
    for (int i = 0; i < 60; ++i)
        Frame();

    EndActAsThePauseScreenDoes();
    if (HasFatalFailure())
        return;
    for (OvSgNode* p : ListedNodes())
        for (const auto& [pNode, name] : actNodes)
            EXPECT_FALSE(p == pNode && name == p->GetNameOrDefault())
                << name << " outlived its act, held " << p->GetRefCount() << " times";
    EXPECT_TRUE(Named(bodyName).empty()) << "the player's body outlived its act";
    EXPECT_TRUE(Named(sceneName).empty()) << "the act's scene outlived its act";

    Game().LoadEpisodeAct(1, 1);
    AdoptRequestedAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pNewBody = InstanceOf(kDemoPlayerName);
    ASSERT_NE(pNewBody, nullptr);
    EXPECT_EQ(Named(bodyName), std::vector<OvSgNode*>{pNewBody}) << "the listed body is not the new act's";
    EXPECT_EQ(Named(sceneName), std::vector<OvSgNode*>{pNewBody->GetParent()}) << "the listed scene is not the new act's";
}
