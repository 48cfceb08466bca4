// The generated demo episode: the generator writes the same bytes every time,
// and, end to end, the game application loads the act it wrote through the real
// loader (an asynchronous act request served by the loader, adopted by the
// game's frame), the real window layer draws it in a 64 x 64 window through the
// default window and the default camera, which the follow camera holds behind
// the player's character, while the physics manager steps at a fixed 1/60 s,
// and after 300 frames the boxes rest on the floor and show where WorldToScreen
// puts them; meanwhile the animator turns the wheel in place, the ambience
// plays from the start and the wheel's channel starts its chime, all on
// OpenAL Soft's null back end. The player walks with the keyboard through its
// input control node, and the camera follows.
#include "OvDemoEpisodeRunTest.h"
#include "OvDemoFoesRunTest.h"

namespace fs = std::filesystem;

namespace
{
std::map<std::string, std::string> ReadTree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}
}  // namespace

TEST(OvDemoEpisodeTest, GeneratingTwiceWritesTheSameFiles)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode((root / "a").string(), &error)) << error;
    ASSERT_TRUE(OvWriteDemoEpisode((root / "b").string(), &error)) << error;
    const auto a = ReadTree(root / "a");
    const auto b = ReadTree(root / "b");
    EXPECT_TRUE(a.count("Data/Episode_1/Workspace/Episode1_Act1.rur"));
    EXPECT_TRUE(a.count("Data/Episode_1/Workspace/Episode1_Act1_Level.Epc"));
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a)
    {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs between the runs";
    }
    fs::remove_all(root);
}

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

// The god rays lighten the whole frame: the checks of exact shades read a frame
// drawn without them (the effects manager's god rays switch off while it lives).
struct OvDemoGodRaysOff
{
    OvDemoGodRaysOff() { OvSfxManager::Get()->m_uiEnableGodRays = 0; }
    ~OvDemoGodRaysOff() { OvSfxManager::Get()->m_uiEnableGodRays = 1; }
};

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

TEST_F(OvDemoEpisodeRunTest, F1SwitchesTheOverlayDebugModeAndTheTitleSuffix)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    // The overlay as the game opens it: listed, cached, opened and initialised.
    OvROSManager* pOverlay = ListOverlay();
    ASSERT_NE(pOverlay, nullptr);
    ASSERT_EQ(m_pApp->GetCachedManager(OvCached_ROS), pOverlay);
    ASSERT_EQ(pOverlay->Open(), 1);
    ASSERT_EQ(pOverlay->CreateRuntimeData(), 1);
    OpenInput();
    if (HasFatalFailure())
        return;
    const std::string title = m_pApp->m_AppName.GetCString();
    Frame();
    EXPECT_EQ(pOverlay->IsDebugMode(), 0);

    // F1 as the platform layer reports it: pressed, then released.
    constexpr uint32_t kF1 = 0xF704;
    Key(true, kF1);
    Frame();
    EXPECT_EQ(pOverlay->IsDebugMode(), 0) << "the press alone switched it";
    Key(false, kF1);
    Frame();
    EXPECT_EQ(pOverlay->IsDebugMode(), 1);
    EXPECT_EQ(std::string(m_pApp->m_AppName.GetCString()), title + " (OvROS Debug Mode)");
    // Frames in debug mode draw the overlay's windows.
    for (int i = 0; i < 3; ++i)
        Frame();

    Key(true, kF1);
    Frame();
    Key(false, kF1);
    Frame();
    EXPECT_EQ(pOverlay->IsDebugMode(), 0);
    EXPECT_EQ(std::string(m_pApp->m_AppName.GetCString()), title);

    pOverlay->Close();
    pOverlay->DeleteRuntimeData();
}

// --- The HUD's part of the demo ----------------------------------------------------------------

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

// The UI packages the build writes link with their scenes, hold their elements
// and their texts: the HUD's nine elements and verbs, the overlay's pop-up,
// fade, letterbox, cursor and the button labels.
TEST(OvDemoEpisodeTest, TheUiPackagesHoldTheirScenesElementsAndTexts)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-hud-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    RegisterDefaultChunkHandlers();
    const struct
    {
        const char* m_pcPath;
        const char* m_pcScene;
        std::vector<const char*> m_Elements;
        std::vector<std::pair<const char*, const char*>> m_Strings;
    } aPackages[] = {
        {"Data/Common/VelaTool/HUD/HUD",
         "HUD",
         {"HUD\\INTERACT", "HUD\\INT_ANIM_BLU", "HUD\\INT_ICON_BLUE", "HUD\\STRING_BLU", "HUD\\INT_ANIM__GREEN",
          "HUD\\INT_ICON_GREEN", "HUD\\STRING_GREEN", "HUD\\STEALTH_ICON_ANIMIN", "HUD\\STEALTH_ICON_KEYS"},
         {{"EXAMINE", "EXAMINE"}, {"CLIMB", "CLIMB"}, {"PUSH", "PUSH"}, {"JUMP", "JUMP"}, {"TALK", "TALK"},
          {"USE", "USE"}, {"FACT", "FACT"}, {"COLLECT", "COLLECT"}}},
        {"Data/Common/VelaTool/Popup/Popup",
         "POPUP",
         {"POPUP\\POPUP_GENERIC", "POPUP\\BTN01_GENERIC", "POPUP\\BTN02_GENERIC", "POPUP\\POPUP_TUTS",
          "POPUP\\FADE", "POPUP\\LETTERBOX", "POPUP\\TEMPTITLE", "POPUP\\CURSOR", "POPUP\\VESSIX_BTN03_POS"},
         {{"OK", "OK"}, {"CANCEL", "CANCEL"}, {"YES", "YES"}, {"NO", "NO"}, {"NEXT", "NEXT"}, {"BACK", "BACK"}}},
        {"Data/Common/VelaTool/SplashScreen/SplashScreen", "SPLASH", {"SPLASH\\SPLASH_ANIM"}, {}},
        {"Data/Common/VelaTool/Logo/Logo", "LOGO", {"LOGO\\LOGO_ANIM"}, {}},
        {"Data/Common/VelaTool/Loading/Loading",
         "LOADING",
         {"LOADING\\HEADER01", "LOADING\\HEADER02", "LOADING\\BGIMG", "LOADING\\FADEPOLY", "LOADING\\SAVE_ANIM",
          "LOADING\\SAVE_ICON"},
         {{"EP01_TITLE", "The Vorkan Deep"}, {"EPISODE_ONE", "EPISODE ONE"}, {"EPISODE_FOUR", "EPISODE FOUR"}}},
        {"Data/Common/VelaTool/MainMenu/MainMenu",
         "MAIN_MENU",
         {"MAIN_MENU\\SCREENTITLE", "MAIN_MENU\\ANIM_OPT07", "MAIN_MENU\\OPT07", "MAIN_MENU\\MENUOPT02",
          "MAIN_MENU\\OPTTITLE02", "MAIN_MENU\\BUBBLE_OPT02", "MAIN_MENU\\HILITE_POS"},
         {{"EPISODE_2", "EPISODE 2"}, {"PLAY", "PLAY"}, {"COMING_SOON", "COMING SOON"}}},
        {"Data/Common/VelaTool/EpisodeMenu/EpisodeMenu",
         "EPISODE_PROGRESS",
         {"EPISODE_PROGRESS\\SCREENTITLE", "EPISODE_PROGRESS\\SCREENHEADER", "EPISODE_PROGRESS\\MENUOPT05",
          "EPISODE_PROGRESS\\ANIM_OPT05", "EPISODE_PROGRESS\\HILITE"},
         {{"EP02_TITLE", "Winterfall"}, {"EM_ACT1", "ACT 1"}}},
        {"Data/Common/VelaTool/Options/Options",
         "OPTIONS",
         {"OPTIONS\\SCREENTITLE", "OPTIONS\\OPT05", "OPTIONS\\ANIM_OPT05", "OPTIONS\\HILITE_POS"},
         {{"OM_AUDIO", "AUDIO"}}},
        {"Data/Common/VelaTool/Audio/Audio",
         "AUDIO",
         {"AUDIO\\SCREENTITLE", "AUDIO\\SETTINGSBAR_OPT03_LIGHTSON", "AUDIO\\SBAR_ARROWR_OPT03_ANIMS",
          "AUDIO\\DD_STRING_OPT04", "AUDIO\\DDHILITE04_POS"},
         {{"ON", "ON"}, {"OFF", "OFF"}}},
        {"Data/Common/VelaTool/Controls/Controls",
         "CONTROLS",
         {"CONTROLS\\SCREENTITLE", "CONTROLS\\ANIM_OPT08", "CONTROLS\\DD_STRING02L_OPT03",
          "CONTROLS\\DD_STRING_OPT04", "CONTROLS\\SETTINGSBAR_OPT03_LIGHTSON", "CONTROLS\\DDHILITE04_POS"},
         {{"MAC_LOOK", "LOOK: MOVE THE MOUSE"}}},
        {"Data/Common/VelaTool/Display/Display",
         "DISPLAY",
         {"DISPLAY\\SCREENTITLE", "DISPLAY\\DROPDOWN_OPT01", "DISPLAY\\DD_STRING04L_OPT01",
          "DISPLAY\\DD_ARROWUP_OPT01_ANIMS", "DISPLAY\\DD_STRING_OPT04", "DISPLAY\\SETTINGSBAR_OPT03_LIGHTSON",
          "DISPLAY\\DDHILITE04_POS", "DISPLAY\\OPT08"},
         {{"VERY_HIGH", "VERY HIGH"}, {"DO_DEFAULTS", "DEFAULTS"}}},
        {kDemoInventoryPackage,
         "INVENTORY",
         {"INVENTORY\\INVENTORY", "INVENTORY\\FADER", "INVENTORY\\WHEEL_ANIMS", "INVENTORY\\SLOT01",
          "INVENTORY\\SLOT04", "INVENTORY\\ITEM_SLOT01", "INVENTORY\\ITEM_SLOT04", "INVENTORY\\ITEMNAME",
          "INVENTORY\\ITEMDESC"},
         {{"NOITEMSELECTED", "No item selected"}, {"KEYCARD_NAME", "KEYCARD_NAME"}}},
        {kDemoNarrativePackage, "SUBS_TXT", {"SUBS_TXT\\TEXTSTRING", "SUBS_TXT\\STRING"}, {{"NULL", " "}}},
        {kDemoCollectionsPackage,
         "COLLECTIONS",
         {"COLLECTIONS\\BACKGROUND", "COLLECTIONS\\ANIM_FLASHES", "COLLECTIONS\\OPT05", "COLLECTIONS\\CARD04",
          "COLLECTIONS\\CARD_SWAP", "COLLECTIONS\\STRING_CARDNAME"},
         {{"ROVANS", "Rovans"}, {"DEMO_CARD_03_TITLE", "Rovan Scout"}}},
        {kDemoFactsPackage, "COLLECTS", {"COLLECTS\\COLLECT_POPUP", "COLLECTS\\CARD_IMG"}, {{"EMPTY", "EMPTY"}}},
        {kDemoPausePackage,
         "PAUSED",
         {"PAUSED\\BACKGROUND", "PAUSED\\ANIM_FLASHES", "PAUSED\\ANIM_OPT04", "PAUSED\\OBJECTIVES_OVERALL",
          "PAUSED\\OBJECTIVE05", "PAUSED\\TICK_OBJ05", "PAUSED\\HILITE_POS", "PAUSED\\PAUSEOUT_LOGO"},
         {{kDemoObjectiveTitle, kDemoObjectiveTexts[0]}, {"ARE_YOU_SURE_QUIT",
          "Unsaved progress since the last checkpoint is lost. Are you sure?"}}},
        {kDemoAssemblyPackage,
         "MINIGAME_VORKAN_AS",
         {"MINIGAME_VORKAN_AS\\MAZE01_XL", "MINIGAME_VORKAN_AS\\TARGETOBJ_01", "MINIGAME_VORKAN_AS\\TARGET03_BASE",
          "MINIGAME_VORKAN_AS\\OBJ_HOLE_03", "MINIGAME_VORKAN_AS\\PULSE01_XL", "MINIGAME_VORKAN_AS\\PULSE_04_GLOW_XL",
          "MINIGAME_VORKAN_AS\\FINISH_LIGHT", "MINIGAME_VORKAN_AS\\COIL", "MINIGAME_VORKAN_AS\\MAZE0_LINES"},
         {}},
        {kDemoBeaconPackage,
         "MINIGAME_OSC",
         {"MINIGAME_OSC\\OSC", "MINIGAME_OSC\\LEFT_KNOB", "MINIGAME_OSC\\SLIDER", "MINIGAME_OSC\\RIGHT_KNOB",
          "MINIGAME_OSC\\HILIGHT", "MINIGAME_OSC\\TIMER_STRING", "MINIGAME_OSC\\SIGNAL_STRENGTH", "MINIGAME_OSC\\STATIC"},
         {}},
        {kDemoHackPackage,
         "MINIGAME_VORKAN_HACK",
         {"MINIGAME_VORKAN_HACK\\PRESSGLOW_BTN07", "MINIGAME_VORKAN_HACK\\BTNGLYPH01", "MINIGAME_VORKAN_HACK\\GLYPH07",
          "MINIGAME_VORKAN_HACK\\BTNHILITE_POS", "MINIGAME_VORKAN_HACK\\TARGETGLYPH", "MINIGAME_VORKAN_HACK\\COMPLETEPIPS",
          "MINIGAME_VORKAN_HACK\\LIGHT"},
         {}},
        {kDemoDialoguePackage,
         "DIALOGUE",
         {"DIALOGUE\\BTN01_BTN", "DIALOGUE\\BTN04_BTN", "DIALOGUE\\BTN01_ANIM", "DIALOGUE\\BTN04_ANIM",
          "DIALOGUE\\TXTSTRING_BTN01", "DIALOGUE\\TXTSTRING_BTN04"},
         {{"NULL", " "}}},
    };
    // The speech-id table's element names start with digits; the engine's reader takes them.
    {
        std::ifstream in(root / kDemoSpeechIdTable);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        OvMemoryFile file(text);
        OvXmlDocument document;
        ASSERT_EQ(document.Load(&file), 1);
        const OvAttribute* pEntry = OvAttribute::FindByName(&document.GetRoot(), "1");
        ASSERT_NE(pEntry, nullptr);
        EXPECT_STREQ(pEntry->m_Text.GetCString(), kDemoSpeechEntry);
    }
    SceneManager& rScenes = SceneManager::Get();
    for (const auto& package : aPackages)
    {
        UiPackage* pPackage = OpenUiPackage((root / package.m_pcPath).string(), nullptr);
        CheckUiPackage(pPackage);
        {
            OvSpinLockGuard guard(ChunkHandlerLock);
            ASSERT_TRUE(LinkUiPackage(pPackage)) << package.m_pcPath;
        }
        const uint32_t uiScene = StringIdHash(package.m_pcScene);
        ASSERT_TRUE(rScenes.ActivateScene(uiScene, false, 0)) << package.m_pcScene;
        for (const char* pcPath : package.m_Elements)
            EXPECT_NE(rScenes.FindObject(StringIdHash(pcPath)), nullptr) << pcPath;
        for (const auto& text : package.m_Strings)
            EXPECT_STREQ(rScenes.GetSceneString(uiScene, StringIdHash(text.first)), text.second);
        rScenes.DeactivateScene(uiScene);
        OvSpinLockGuard guard(ChunkHandlerLock);
        FreeUiPackage(pPackage);
    }
    fs::remove_all(root);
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
    EXPECT_NEAR(end.x, kDemoPlayerPosition[0], 0.1f);
    EXPECT_NEAR(fLowest, kDemoFloorHeight, 0.02f) << "it sank";
    EXPECT_NEAR(fHighest, kDemoFloorHeight, 0.02f) << "it rose";

    Key(false, 'w');
}

// Started in front of a pillar, the player walks up to it and stops there
// instead of entering it.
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
    place.SetTranslation(OvVector3(pillar.m_afCentre[0], kDemoFloorHeight, pillar.m_afCentre[1] - 3.0f));
    pActor->TeleportToMatrix(place, 1);
    OpenInput();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_LT(m_pCameras->GetDefaultCamera()->WorldMatrix().GetTranslation().z, pillar.m_afCentre[1] - 3.0f)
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

// The generated episode counts as installed (its act workspaces are ".rur",
// which the check finds however it spells the extension).
TEST_F(OvDemoEpisodeRunTest, TheGeneratedEpisodeCountsAsInstalled)
{
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(m_Folder.string(), &error)) << error;
    EXPECT_TRUE(m_pAdventure->IsEpisodeInstalled(1));
    EXPECT_FALSE(m_pAdventure->IsEpisodeInstalled(2));
    fs::remove(m_Folder / "Data/Episode_1/Workspace/Episode1_Act3.rur");
    EXPECT_FALSE(m_pAdventure->IsEpisodeInstalled(1));
}

// The label above the wheel: the act's project makes it through the gadget
// manager's label classes and hangs it in the default scene; the frames compose
// its text, and its point lies in front of the camera, on the picture.
TEST_F(OvDemoEpisodeRunTest, TheLabelAboveTheWheelIsLoadedIntoTheDefaultSceneAndComposed)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvSgNode* pFound = OvGadgetManager::Get()->FindSgNodeByName(kDemoLabelName);
    auto* pLabel = dynamic_cast<OvSgLabel*>(pFound);
    OvNodeBase::Release(pFound);
    ASSERT_NE(pLabel, nullptr);
    ASSERT_NE(pLabel->GetParent(), nullptr);
    EXPECT_STREQ(pLabel->GetParent()->GetName(), "OvDefaultScene");
    auto* pDef = dynamic_cast<OvDefLabel*>(pLabel->GetDefinition());
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->Alignment, 4u);
    EXPECT_EQ(pDef->Colour.x + pDef->Colour.y + pDef->Colour.z + pDef->Colour.w, 4.0f);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(pLabel->GetDisplayText(), kDemoLabelText);
    const OvMatrix44& world = pLabel->GetWorldMatrix(0);
    EXPECT_NEAR(world.m[3][1], kDemoLabelPosition[1], 1e-4f);
    const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(
        OvVector3(kDemoLabelPosition[0], kDemoLabelPosition[1], kDemoLabelPosition[2]));
    EXPECT_TRUE(s.x > 0.0f && s.x < OV_VIRTUAL_SCREEN_SIZE && s.y > 0.0f && s.y < OV_VIRTUAL_SCREEN_SIZE)
        << s.x << ", " << s.y;
}

// The game's start step with the real gadget manager: its grid definition gives
// the first instance, hung disabled in the default scene; the controller
// definition stays listed and enabled.
TEST_F(OvDemoEpisodeRunTest, StartUpHangsTheDisabledGridInTheDefaultScene)
{
    OvGadgetManager* pGadgets = OvGadgetManager::Get();
    ASSERT_NE(pGadgets, nullptr);
    ASSERT_EQ(pGadgets->CreateRuntimeData(), 1);
    EXPECT_EQ(OvGadgetManager::s_Rtti.m_iClassFlagA, 0);
    ASSERT_EQ(Game().OnStart(), 1);

    OvSgNode* pGrid = pGadgets->FindSgNodeByName("GadTools_Grid:0");
    ASSERT_NE(dynamic_cast<OvSgGadNode*>(pGrid), nullptr);
    EXPECT_EQ(pGrid, Game().m_pGridInstance);
    ASSERT_NE(pGrid->GetParent(), nullptr);
    EXPECT_EQ(pGrid->GetParent(), m_pScenes->GetDefaultScene());
    EXPECT_STREQ(pGrid->GetParent()->GetName(), "OvDefaultScene");
    EXPECT_EQ(pGrid->m_uiBaseFlags & Bnf_Enabled, 0u);
    OvNodeBase::Release(pGrid);
    OvDefNode* pController = pGadgets->FindDefNodeByName("GadTools_Controller");
    ASSERT_NE(pController, nullptr);
    EXPECT_NE(pController->m_uiBaseFlags & Bnf_Enabled, 0u);
    OvNodeBase::Release(pController);
    Frame();

    Game().OnEndSession();
    pGadgets->DeleteRuntimeData();
    FlushDeferred();
}

// In debug mode the texture browser lists the level's textures. Shown over the
// whole screen, the presented frame holds the plaster's colour in the middle of
// its thumbnail's cell; with the plaster selected, in the middle of the picture,
// with its name, size and format on the status line.
TEST_F(OvDemoEpisodeRunTest, TheTextureBrowserShowsTheLevelsTexturesInDebugMode)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    // The overlay draws through the prim and debug-draw managers, which the
    // game opens with the others.
    OvROSManager* pOverlay = OpenOverlayInDebugMode();
    if (!pOverlay || HasFatalFailure())
        return;
    // The act's first frames reset every instance, the overlay's windows among
    // them; the browser is shown after that.
    for (int i = 0; i < 3; ++i)
        Frame();

    // The level's textures are in the list the browser walks.
    OvTextureManager* pTextures = OvTextureManager::Get();
    ASSERT_NE(pTextures, nullptr);
    OvDefTextureNode* pPlaster = nullptr;
    int iLevelTextures = 0;
    int iCell = 0;   // the plaster's cell: the grid leaves out cube maps and definitions without a texture
    for (OvDefNode* pNode = pTextures->GetFirstDefNode(); pNode; pNode = pNode->m_pNextDef)
    {
        const std::string name = pNode->GetNameOrDefault();
        for (const char* pcLevel : {"Demo_Tex_Plaster", "Demo_Tex_Sandstone", "Demo_Tex_Mirror"})
            if (name.find(pcLevel) != std::string::npos)
            {
                ++iLevelTextures;
                if (name.find("Plaster") != std::string::npos)
                    pPlaster = dynamic_cast<OvDefTextureNode*>(pNode);
            }
        auto* pTexture = dynamic_cast<OvDefTextureNode*>(pNode);
        const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
        if (!pPlaster && pResource && !(pResource->m_uiFormat & OV_TF_CUBE_MAP))
            ++iCell;
    }
    EXPECT_EQ(iLevelTextures, 3);
    ASSERT_NE(pPlaster, nullptr);

    OvRosSgWindowNode* pBrowser = pOverlay->m_pTextureWindow;
    ASSERT_NE(pBrowser, nullptr);
    // Four screens wide and high: clipped to this 64-pixel picture, over which
    // its 1000 local units then run, a glyph cell is 4 pixels and the title
    // bar leaves the grid's first row in sight.
    pBrowser->SetRect(0.0f, 0.0f, 4.0f * OV_VIRTUAL_SCREEN_SIZE, 4.0f * OV_VIRTUAL_SCREEN_SIZE);
    pBrowser->m_uiBaseFlags |= Bnf_ActiveRender | OV_ROS_FOCUSED;
    auto* pTextureBrowser = dynamic_cast<OvRosSgTextureWindowNode*>(pBrowser);
    ASSERT_NE(pTextureBrowser, nullptr);
    OvCapturedFrame frame;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &frame);
    // The pixel under a point of the browser's local units (y down), as presented.
    auto At = [&frame](float fX, float fY) {
        const size_t x = size_t(fX * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const size_t y = size_t(kPictureSize - 1) - size_t(fY * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const uint8_t* p = &frame.m_Pixels[(y * kPictureSize + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    const OvRGBA plaster(236, 232, 220, 255);   // the plaster texture's texels
    auto IsPlaster = [&plaster](const Rgb& c) {
        return std::abs(c.r - plaster.r) <= 4 && std::abs(c.g - plaster.g) <= 4 && std::abs(c.b - plaster.b) <= 4;
    };

    // The grid: ten 88-unit cells a row from (15, 33), 98 across and 93 down.
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(frame.m_uiWidth, uint32_t(kPictureSize));
    EXPECT_EQ(std::string(pTextureBrowser->m_StatusText.GetCString()), "All Textures");
    // The overlay's view axes stand at (940, 60), over the top of the first
    // row's last cell: the plaster is looked for along the cell's lower band.
    const float fCellX = 15.0f + 98.0f * float(iCell % 10);
    const float fCellY = 33.0f + 93.0f * float(iCell / 10) + 72.0f;
    for (float fX = fCellX + 12.0f; fX < fCellX + 88.0f; fX += 16.0f)
        EXPECT_TRUE(IsPlaster(At(fX, fCellY))) << "cell " << iCell << " at " << fX << ": " << At(fX, fCellY);

    // The plaster alone, over the middle of the picture.
    pOverlay->SelectTexture(pPlaster);
    for (int i = 0; i < 3; ++i)
        Frame();
    OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
    EXPECT_EQ(std::string(pTextureBrowser->m_StatusText.GetCString()).rfind("Demo_Tex_Plaster(4x4)", 0), 0u)
        << pTextureBrowser->m_StatusText.GetCString();
    for (float f : {300.0f, 500.0f, 700.0f})
        EXPECT_TRUE(IsPlaster(At(f, f))) << f << ": " << At(f, f);
    pBrowser->m_uiBaseFlags &= ~(Bnf_ActiveRender | OV_ROS_FOCUSED);
    CloseOverlay(pOverlay);
}

// The tweaker's panel in the overlay's own window: switched on (as Shift+t
// does) in debug mode and moved (as a drag would) over the middle of this
// square picture, its background covers the middle; switched off, it is gone
// again.
TEST_F(OvDemoEpisodeRunTest, TheTweakerPanelStandsInTheOverlayWindowWhenItIsSwitchedOn)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvROSManager* pOverlay = OpenOverlayInDebugMode();
    if (!pOverlay || HasFatalFailure())
        return;
    OvRosTweeker* pTweeker = pOverlay->GetTweeker();
    ASSERT_NE(pTweeker, nullptr);
    ASSERT_NE(pOverlay->m_pWindow, nullptr);
    EXPECT_EQ(pTweeker->GetRootAttribute()->GetChildCount(), 14) << "the profile menu";
    pTweeker->SetPosition(0.0f, -300.0f, 0.0f);
    // The middle of the picture as presented.
    OvCapturedFrame frame;
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &frame);
    auto Middle = [this, &frame] {
        for (int i = 0; i < 3; ++i)
            Frame();
        const uint8_t* p = &frame.m_Pixels[(size_t(kPictureSize / 2) * kPictureSize + kPictureSize / 2) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    const Rgb off = Middle();
    pOverlay->m_pWindow->m_uiBaseFlags |= Bnf_Enabled;
    const Rgb on = Middle();
    auto Distance = [](const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
    EXPECT_GT(Distance(on, off), 15) << on << " over " << off;
    pOverlay->m_pWindow->m_uiBaseFlags &= ~Bnf_Enabled;
    const Rgb after = Middle();
    EXPECT_GT(Distance(after, on), 15) << after << " after " << on;
    CloseOverlay(pOverlay);
}

// The front-end workspace loads by name at once and holds the room and the
// reflection output node the splash switches off at the lowest quality.
TEST_F(OvDemoEpisodeRunTest, TheFrontEndWorkspaceLoadsTheRoomWithItsMirrorOutput)
{
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(m_Folder.string(), &error)) << error;
    LoadShaderCache();
    auto* pFiles = dynamic_cast<OvFileManager*>(OvFileManager::s_pInstance);
    ASSERT_NE(pFiles, nullptr);
    OvNodeBase* pRoot = pFiles->RequestFileLoad("Data/Common/WorkSpace/Cutscene_FE_01.Rur", 10, nullptr, nullptr, nullptr);
    ASSERT_NE(pRoot, nullptr);
    OvSgNode* pMirror = InstanceOf("OV_ENTITY_mirror_output", pRoot);
    ASSERT_NE(pMirror, nullptr);
    EXPECT_STREQ(pMirror->GetNameOrDefault(), "OV_ENTITY_mirror_output:0");
    EXPECT_NE(InstanceOf("Demo_Floor", pRoot), nullptr);
    OvNodeBase::Release(pRoot);
}

// --- The item wheel's part of the demo ---------------------------------------------------------------

// Act 1's item table holds the one item, in the form the inventory manager
// reads; the player's actor carries the tag that gives it the wheel.
TEST(OvDemoEpisodeTest, TheItemTableHoldsOneItem)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-items-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    std::ifstream in(root / kDemoItemTable);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(root);
    OvMemoryFile file(text);
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&file), 1);
    OvAttribute& rRoot = document.GetRoot();
    EXPECT_STREQ(rRoot.m_Text.GetCString(), "CollectablesEditor");
    ASSERT_NE(OvAttribute::FindByName(&rRoot, "Type"), nullptr);
    EXPECT_STREQ(OvAttribute::FindByName(&rRoot, "Type")->m_Text.GetCString(), "Inventory");
    OvAttribute* pList = OvAttribute::FindByName(&rRoot, "Collectables");
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetChildCount(), 1);
    EXPECT_STREQ(OvAttribute::FindByName(pList->GetChild(0), "ID")->m_Text.GetCString(), kDemoItemId);
}

// Every turn of the wheel starts the speech, and its subtitle stays as long as the
// speech's file lasts: a speech as long as the turn kept the line on screen for
// good, said again the moment it ended. It ends early enough in the turn for the
// bar to be seen going out.
TEST(OvDemoEpisodeTest, TheWheelsSpeechEndsWellBeforeTheNextTurnSaysItAgain)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-speech-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    std::ifstream in(root / kDemoSpeechFile, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(root);
    // The length as the audio node measures it: the data chunk's bytes over the
    // format chunk's bytes per second.
    const auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4 && at + i < wav.size(); ++i)
            v |= uint32_t(uint8_t(wav[at + i])) << (8 * i);
        return v;
    };
    uint32_t uiBytesPerSecond = 0, uiDataBytes = 0;
    for (size_t at = 12; at + 8 <= wav.size(); at += 8 + word(at + 4) + (word(at + 4) & 1))
    {
        if (wav.compare(at, 4, "fmt ") == 0)
            uiBytesPerSecond = word(at + 16);
        else if (wav.compare(at, 4, "data") == 0)
            uiDataBytes = word(at + 4);
    }
    ASSERT_GT(uiBytesPerSecond, 0u) << "no format chunk";
    const float fSeconds = float(uiDataBytes) / float(uiBytesPerSecond);
    EXPECT_NEAR(fSeconds, kDemoSpeechSeconds, 0.05f);
    EXPECT_GT(fSeconds, 1.0f) << "too short to read";
    EXPECT_LT(fSeconds + 1.0f, kDemoWheelSeconds) << "the subtitle would hardly leave between turns";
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

// The effects' accumulation switch, set for one test and put back after it, so
// the next test in this process starts with the program's setting.
struct OvDemoAccumulation
{
    explicit OvDemoAccumulation(uint32_t uiOn) : m_uiWas(OvSfxManager::Get()->m_uiEnableAccumulation)
    {
        OvSfxManager::Get()->m_uiEnableAccumulation = uiOn;
    }
    ~OvDemoAccumulation() { OvSfxManager::Get()->m_uiEnableAccumulation = m_uiWas; }
    uint32_t m_uiWas;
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

// In debug mode W picks the Move tool and a middle click on the red box of the
// stack makes it the application's selected node, through the platform's
// keyboard and mouse events.
TEST_F(OvDemoEpisodeRunTest, WAndAMiddleClickInDebugModeSelectTheRedBox)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvROSManager* pOverlay = ListOverlay();
    ASSERT_NE(pOverlay, nullptr);
    OpenDrawing();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(pOverlay->Open(), 1);
    ASSERT_EQ(pOverlay->CreateRuntimeData(), 1);
    OpenInput();
    if (HasFatalFailure())
        return;
    auto* pMouse = dynamic_cast<OvMouse*>(m_pApp->GetMouse());
    ASSERT_NE(pMouse, nullptr);
    pOverlay->SetDebugMode(1);
    // The boxes drop onto the floor first.
    for (int i = 0; i < 90; ++i)
        Frame();

    const std::map<std::string, OvSgBodyNode*> boxes = Boxes();
    ASSERT_EQ(boxes.count("Demo_Box_Red"), 1u);
    OvSgTransformNode* pRed = boxes.at("Demo_Box_Red")->GetLinkedNode();
    ASSERT_NE(pRed, nullptr);
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(m_pWindows->GetDefaultWindow()->GetActiveCamera());
    ASSERT_NE(pCamera, nullptr);
    // The box's node stands at its centre, where the gizmo is drawn.
    OvBoundingBox box;
    ASSERT_TRUE(pRed->GetBoundingBox(box));
    EXPECT_LT((pRed->GetWorldPosition() - (box.vMin + box.vMax) * 0.5f).Length(), 0.01f);
    // Its centre's projection through the camera's view and projection, as the
    // pick ray maps the screen (x right, y down, 1000 units across).
    const OvVector3 view = TransformPoint((box.vMin + box.vMax) * 0.5f, pCamera->m_View);
    const OvMatrix44& p = pCamera->m_Projection;
    const OvVector3 screen(500.0f * (view.x * p.m[0][0] / view.z + p.m[2][0] + 1.0f),
                           500.0f * (view.y * p.m[1][1] / view.z + p.m[2][1] + 1.0f), 0.0f);
    ASSERT_GT(screen.x, 0.0f);
    ASSERT_LT(screen.x, 1000.0f);

    // The pointer over the box, as the platform reports it (window pixels, y up).
    const CocoaGameVideoConfig* pConfig = CocoaGame_GetVideoConfig();
    if (pConfig && pConfig->mode.width > 0 && pConfig->mode.height > 0)
    {
        OvPlatformEvent move;
        move.m_iKind = OV_PLATFORM_EVENT_MOUSE_MOVE;
        move.m_auiData[1] = uint32_t(int32_t(screen.x / 1000.0f * float(pConfig->mode.width)));
        move.m_auiData[2] = uint32_t(int32_t(float(pConfig->mode.height) * (1.0f - screen.y / 1000.0f)));
        pMouse->HandlePlatformEvent(&move);
    }
    else
    {
        pMouse->m_fX = screen.x;
        pMouse->m_fY = screen.y;
    }
    // The run's frame updates the input once more inside the window frame, which
    // would eat a press made before it: this frame leaves that update to it.
    Key(true, 'w');
    OvPhysicsManager::Get()->PostUpdate();
    m_pWindows->RenderAllWindows();
    Key(false, 'w');
    Frame();
    auto* pEdit = dynamic_cast<OvRosMouseWindowNode*>(pOverlay->m_pEditWindow);
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(pEdit->m_eTool, OV_ROS_TOOL_MOVE);

    OvPlatformEvent button;
    button.m_auiData[3] = 2;   // the middle button
    button.m_iKind = OV_PLATFORM_EVENT_MOUSE_DOWN;
    pMouse->HandlePlatformEvent(&button);
    Frame();
    Frame();
    button.m_iKind = OV_PLATFORM_EVENT_MOUSE_UP;
    pMouse->HandlePlatformEvent(&button);
    Frame();
    EXPECT_EQ(m_pApp->GetSelectedNode(), pRed)
        << (m_pApp->GetSelectedNode() ? m_pApp->GetSelectedNode()->GetName() : "none");
    EXPECT_EQ(pEdit->m_eEditState, OV_ROS_EDIT_READY);

    // A Move lifts the box 1 m: its body comes along, so the next physics steps
    // carry on from there rather than putting the box back on the floor.
    const OvVector3 rest = pRed->GetWorldPosition();
    pEdit->m_eDragAxis = 2;
    pEdit->ApplyMove(rest + OvVector3(0.0f, 1.0f, 0.0f));
    Frame();
    EXPECT_GT(pRed->GetWorldPosition().y, rest.y + 0.9f) << "physics put the dragged box back";

    pEdit->ClearSelection();
    CloseOverlay(pOverlay);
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

// Runs the frames with the window manager's hook capturing each presented
// frame into rFrame (the last one stays).
template <class F>
void CaptureWhile(OvCapturedFrame& rFrame, F&& runFrames)
{
    OvWindowManager::SetBeforeEndRenderHook(
        [](OvWindowManager*, void* pUser) { OvImageCaptureManagerBase::CaptureFrame(*static_cast<OvCapturedFrame*>(pUser)); },
        &rFrame);
    runFrames();
    OvWindowManager::SetBeforeEndRenderHook(nullptr, nullptr);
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

    OvCapturedFrame frame;
    CaptureWhile(frame, [this] {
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
            CaptureWhile(rStriking.m_Picture, [this] { Frame(); });
            ASSERT_EQ(rStriking.m_Picture.m_uiWidth, uint32_t(kPictureSize));
            ASSERT_GE(rStriking.m_Points.size(), 2u);
            ASSERT_EQ(rStriking.m_Edges.size(), 2 * rStriking.m_Points.size());
        }
        EXPECT_EQ(pBolt->m_bActive, 1u);
        EXPECT_EQ(pBolt->m_fIntensity, 1.0f);
        pBolt->m_uiBaseFlags &= ~Bnf_ActiveRender;
        CaptureWhile(darks.emplace_back(), [this] {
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

// After F1, "c" hands the demo's view to the debug camera and W flies it into
// the room: the read-back picture changes as the camera moves, and "p" pauses
// the clock with "Paused".
TEST_F(OvDemoEpisodeRunTest, InDebugModeCTakesTheViewToTheDebugCameraAndWFliesIt)
{
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    OvROSManager* pOverlay = ListOverlay();
    ASSERT_NE(pOverlay, nullptr);
    OpenDrawing();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(pOverlay->Open(), 1);
    ASSERT_EQ(pOverlay->CreateRuntimeData(), 1);
    OpenInput();
    if (HasFatalFailure())
        return;
    auto tap = [this](uint32_t uiCharacter) {
        Key(true, uiCharacter);
        Frame();
        Key(false, uiCharacter);
        Frame();
    };
    Frame();
    tap(0xF704);   // F1
    ASSERT_EQ(pOverlay->IsDebugMode(), 1);
    OvCameraManager* pCameras = OvCameraManager::Get();
    ASSERT_NE(pCameras, nullptr);
    OvSgCameraNode* pDebug = pCameras->GetDebugCamera();
    ASSERT_NE(pDebug, nullptr);

    tap('c');
    ASSERT_EQ(pCameras->IsDebugCameraOverride(), 1);
    EXPECT_STREQ(pOverlay->m_aMessages[0].m_Text.GetCString(), "Using Debug Camera");
    for (int i = 0; i < 3; ++i)
        Frame();
    const ::Frame before = ReadBackBufferTarget();
    const OvVector3 start = pDebug->GetLocalMatrix()->GetTranslation();
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    ASSERT_NE(pPlayer->GetTransformNode(), nullptr);
    auto PlayerAt = [pPlayer] { return pPlayer->GetTransformNode()->WorldMatrix().GetTranslation(); };
    const OvVector3 standing = PlayerAt();

    // Half a second of W at the default speed: 2 m along the camera's view;
    // the key is the camera's, so the player stands where it stood.
    Key(true, 'w');
    for (int i = 0; i < 30; ++i)
        Frame();
    Key(false, 'w');
    for (int i = 0; i < 3; ++i)
        Frame();
    const OvVector3 moved = pDebug->GetLocalMatrix()->GetTranslation();
    EXPECT_NEAR((moved - start).Length(), 2.0f, 0.2f);
    EXPECT_LT((PlayerAt() - standing).Length(), 0.01f) << "the player walked with the camera";
    const ::Frame after = ReadBackBufferTarget();
    int iChanged = 0;
    for (int y = 0; y < kPictureSize; ++y)
        for (int x = 0; x < kPictureSize; ++x)
            if (!NearRgb(before.At(x, y), after.At(x, y)))
                ++iChanged;
    EXPECT_GT(iChanged, kPictureSize * kPictureSize / 20) << "the picture shows the moved camera";

    tap('p');
    EXPECT_STREQ(pOverlay->m_aMessages[2].m_Text.GetCString(), "Paused");
    EXPECT_EQ(m_pClock->m_bPaused, 1);
    tap('p');
    EXPECT_STREQ(pOverlay->m_aMessages[2].m_Text.GetCString(), "Unpaused");

    tap('c');
    EXPECT_EQ(pCameras->IsDebugCameraOverride(), 0);
    // Back on the game's camera the keys walk the player again (backwards: the
    // examine box stands a metre ahead).
    Key(true, 's');
    for (int i = 0; i < 60; ++i)
        Frame();
    Key(false, 's');
    Frame();
    EXPECT_GT((PlayerAt() - standing).Length(), 0.2f) << "S no longer walks the player";
    pOverlay->SetDebugMode(0);
    for (int i = 0; i < 3; ++i)
        OvMaterialManager::Get()->EndFrame();
    pOverlay->Close();
    pOverlay->DeleteRuntimeData();
    CloseDrawing();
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

// --- The objectives' part of the demo --------------------------------------------------------------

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
    CaptureWhile(shown, [this] { Frame(); });
    std::vector<OvVector3> at;
    for (const OvMdlParticle* pParticle : live())
        at.push_back(pParticle->m_Position);
    pShape->m_uiBaseFlags &= ~Bnf_ActiveRender;
    CaptureWhile(hidden, [this] {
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

// The application's act load has the objectives manager read act 1's file (one
// objective, two sub-objectives); the intro script adds the objective to the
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
    ASSERT_EQ(rDefined.m_SubObjectives.GetCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_STREQ(rDefined.m_SubObjectives[i].m_Id.GetCString(), kDemoSubObjectiveIds[i]);
    EXPECT_TRUE(pObjectives->m_GlobalObjectives.IsEmpty());
    for (int i = 0; i < 7 * 60 && pObjectives->m_GlobalObjectives.IsEmpty(); ++i)
        Frame();
    ASSERT_EQ(pObjectives->m_GlobalObjectives.GetCount(), 1u);
    EXPECT_EQ(pObjectives->GetNumberOfQueryableObjectives(), 1);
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
        CaptureWhile(hazy, [this] { Frame(); });
        std::vector<float> expected;
        for (int32_t y = 0; y < kPictureSize; ++y)
            expected.push_back(LaidShift(y));
        pHaze->m_uiBaseFlags &= ~Bnf_Enabled;
        CaptureWhile(plain, [this] {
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

// The Vorkan over the generated act: its instance is the kind's own, with the
// settings the project gives it, orange through the two colour materials on
// its body and dome, with its laser and muzzle bound; it patrols its route at the back, out of the player's
// sight, and the player stepping into its view makes it turn and fire a bolt.
TEST_F(OvDemoEpisodeRunTest, TheVorkanPatrolsItsRouteAndFiresAtThePlayerInItsView)
{
    OpenVorkanManagers();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    Starwake_SgVorkanActorNode* pVorkan = ActVorkan();
    ASSERT_NE(pVorkan, nullptr) << "no Vorkan of the kind under its body";
    EXPECT_EQ(std::string(pVorkan->GetName()), std::string(kDemoVorkanActorName) + ":0");
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_EQ(pVorkan->VorkanColour, 1u);
    OvSgTransformNode* pBody = pVorkan->GetTransformNode();
    ASSERT_NE(pBody, nullptr);
    OvSgSplineNode* pRoute = nullptr;
    for (OvSgNode* p = pBody->GetFirstChild(); p; p = p->GetNextSibling())
        pRoute = pRoute ? pRoute : dynamic_cast<OvSgSplineNode*>(p);
    ASSERT_NE(pRoute, nullptr) << "no route under the Vorkan's body";
    int iPoints = 0;
    for (OvSgNode* p = pRoute->GetFirstChild(); p; p = p->GetNextSibling())
        iPoints += dynamic_cast<OvSgSplineElementNode*>(p) ? 1 : 0;
    EXPECT_EQ(iPoints, 4);
    const OvVector3 start = pBody->GetWorldPosition();
    EXPECT_NEAR(start.x, kDemoVorkanRoute[0][0], 1e-3f);
    EXPECT_NEAR(start.z, kDemoVorkanRoute[0][1], 1e-3f);

    for (int i = 0; i < 60; ++i)
        Frame();
    // Orange: the body's and the dome's own materials drawn through the colour materials.
    std::vector<std::string> drawn;
    for (uint32_t i = 0; i < pVorkan->m_Entities.GetCount(); ++i)
        if (auto* pMesh = dynamic_cast<OvSgEntityNode*>(static_cast<OvNodeBase*>(pVorkan->m_Entities.Get(i))))
            for (size_t f = 0; f < pMesh->m_OverrideFlagBytes.size(); ++f)
                if (const uint8_t uiSet = pMesh->m_OverrideFlagBytes[f]; uiSet && uiSet < pMesh->m_OverrideSets.size())
                    if (const OvNodeBase* pMaterial = pMesh->m_OverrideSets[uiSet][f].m_pMaterial)
                        drawn.push_back(pMaterial->GetNameOrDefault());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"OvMaterial_Uid_Vorkan_Body_Orange", "OvMaterial_Uid_Vorkan_Part_Orange"}));
    EXPECT_EQ(pVorkan->m_Part.GetBoltCount(), 1u) << "the laser and the muzzle beside it were not found";

    // Patrolling: it leaves its start along the route and stays calm.
    float fFurthest = 0.0f;
    for (int i = 0; i < 240; ++i)
    {
        Frame();
        fFurthest = std::max(fFurthest, (pBody->GetWorldPosition() - start).Length());
    }
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_GT(fFurthest, 1.0f) << "it did not walk its route";
    const OvVector3 at = pBody->GetWorldPosition();
    EXPECT_GT(at.x, kDemoVorkanRoute[0][0] - 0.6f);
    EXPECT_LT(at.x, kDemoVorkanRoute[2][0] + 0.6f);
    EXPECT_GT(at.z, kDemoVorkanRoute[0][1] - 0.6f);
    EXPECT_LT(at.z, kDemoVorkanRoute[1][1] + 0.6f);
    EXPECT_EQ(pVorkan->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player at the start";
    EXPECT_EQ(pPlayer->m_uiDeathCause, 0u);

    // The player steps into the middle of its route: it turns and fires.
    OvMatrix44 place = pPlayer->GetTransformNode()->WorldMatrix();
    place.SetTranslation(OvVector3((kDemoVorkanRoute[0][0] + kDemoVorkanRoute[2][0]) * 0.5f, kDemoFloorHeight,
                                   (kDemoVorkanRoute[0][1] + kDemoVorkanRoute[1][1]) * 0.5f));
    pPlayer->TeleportToMatrix(place, 1);
    bool bFired = false;
    for (int i = 0; i < 600 && !bFired; ++i)
    {
        Frame();
        bFired = pVorkan->m_Part.GetBoltCount() > 0 && pVorkan->m_Part.GetBolt(0).IsActive();
    }
    EXPECT_TRUE(bFired) << "no bolt; alert " << pVorkan->m_AIManager.m_uiAlertLevel << ", behaviour "
                        << pVorkan->m_BehaviourMachine.GetTopId();
    EXPECT_GT(pVorkan->m_AIManager.m_uiAlertLevel, 0u);
}

// The beacon and hack terminals: the beacon opens with a wave its script drew,
// the hack with four glyphs.
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheBeaconAndHackTerminalsStartsTheirGames)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FALSE(pGames->IsRunning()) << "started before the player came";
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Beacon"));
    Starwake_MiniBeacon& rBeacon = *pGames->m_pBeacon;
    ASSERT_EQ(pGames->GetCurrentGame(), &rBeacon) << pGames->GetMiniGameID().GetCString();
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "BEACON");
    EXPECT_GE(rBeacon.GetTargetFrequency(), 0.2f) << "a drawn wave";
    EXPECT_GT(rBeacon.GetDangerAmplitude() - rBeacon.GetWarningAllowance(), rBeacon.GetTargetAmplitude());
    EXPECT_GE(rBeacon.GetMaxTimer(), 180);
    EXPECT_EQ(rBeacon.GetWarningTimer(), 10);

    // The player steps away, the intro card goes and the game is ended as a
    // reset ends it; then the hack.
    const auto leave = [&] {
        OvMatrix44 away;
        away.SetTranslation(OvVector3(0.0f, kDemoFloorHeight, 0.0f));
        if (auto* pActor = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName)))
            pActor->TeleportToMatrix(away, 1);
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
            pOverlay->m_Overlays.ClosePopup(true);
        for (int i = 0; i < 30; ++i)
            Frame();
        pGames->Reset(nullptr);
        m_pAdventure->SetModalScreen(pGames, 0);
        Frame();
    };
    leave();
    ASSERT_FALSE(pGames->IsRunning());
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Hack"));
    EXPECT_EQ(pGames->GetCurrentGame(), pGames->GetHackingMiniGame());
    EXPECT_EQ(pGames->m_pHacking->GetNumGlyphs(), kDemoHackGlyphs);
    EXPECT_EQ(pGames->m_pHacking->m_Sequence.size(), size_t(kDemoHackGlyphs));
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "HACK");
    // The player leaves the terminals, so a later act's volumes never see it in one.
    leave();
}

// The Vorkan's sounds: it links the nine the generator puts under its body,
// silent at the start; as its dome sweeps at a patrol pause, the dome's start
// and loop play, and its stop plays as the loop ends, on the null back end.
TEST_F(OvDemoEpisodeRunTest, TheVorkansDomeStartLoopAndStopSoundsPlayInOrderAsItSweeps)
{
    OpenVorkanManagers();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    Starwake_SgVorkanActorNode* pVorkan = ActVorkan();
    ASSERT_NE(pVorkan, nullptr);
    // Linked as the act's first frame resets it; none of them plays on its own.
    Frame();
    for (uint32_t i = 0; i < Starwake_SgVorkanActorNode::SOUND_COUNT; ++i)
    {
        auto* pSound = dynamic_cast<OvSgAudioNode*>(pVorkan->m_apSounds[i]);
        ASSERT_NE(pSound, nullptr) << kDemoVorkanSounds[i];
        EXPECT_EQ(std::string(pSound->GetName()), std::string(kDemoVorkanSounds[i]) + ":0");
        if (i >= Starwake_SgVorkanActorNode::SOUND_DOME)
        {
            EXPECT_FALSE(pSound->IsInActiveListWord()) << kDemoVorkanSounds[i] << " plays before the Vorkan turns";
        }
    }
    OvSgAudioNode* apDome[3];
    for (int i = 0; i < 3; ++i)
        apDome[i] = dynamic_cast<OvSgAudioNode*>(pVorkan->m_apSounds[Starwake_SgVorkanActorNode::SOUND_DOME + i]);

    // The clock's frame each of the dome's sounds first started in, from the
    // audio manager's record (the quarter-second start can begin and end within
    // one frame on a loaded machine), and whether the loop was still on when
    // the stop started.
    int64_t aiOn[3] = {-1, -1, -1};
    bool bLoopOnAtStop = false;
    float fDomeMin = 0.0f, fDomeMax = 0.0f;
    for (int iFrame = 0; iFrame < 600 && aiOn[2] < 0; ++iFrame)
    {
        Frame();
        fDomeMin = std::min(fDomeMin, pVorkan->m_Part.GetFocusYaw().GetCurrent());
        fDomeMax = std::max(fDomeMax, pVorkan->m_Part.GetFocusYaw().GetCurrent());
        for (const OvAudioManagerBase::StartedSound& sound : OvAudioManager::Get()->GetStartedSounds())
            for (int i = 0; i < 3; ++i)
                if (aiOn[i] < 0 && sound.m_Name == apDome[i]->GetName())
                    aiOn[i] = int64_t(sound.m_uiFrame);
        if (aiOn[2] >= 0)
            bLoopOnAtStop = apDome[1]->IsInActiveListWord();
    }
    EXPECT_LT(fDomeMin, -10.0f) << "the dome never swept";
    EXPECT_GT(fDomeMax, 10.0f) << "the dome never swept";
    ASSERT_GE(aiOn[0], 0) << "the dome's start never played";
    ASSERT_GE(aiOn[1], 0) << "the dome's loop never played";
    ASSERT_GE(aiOn[2], 0) << "the dome's stop never played";
    EXPECT_LE(aiOn[0], aiOn[1]);
    EXPECT_LT(aiOn[1], aiOn[2]);
    EXPECT_FALSE(bLoopOnAtStop) << "the loop played on under the stop";
}

// Quitting the act from the pause screen and starting it again in the same
// run: the act's end (EndAct, its settle and teardown), the screens reset, then
// the act's load. The old Vorkan goes with its act, so the adventure game lists
// one Vorkan, the new act's, under its own name and with the project's settings.
TEST_F(OvDemoEpisodeRunTest, EndingTheActAndStartingItAgainLeavesOnlyTheNewVorkan)
{
    OpenVorkanManagers();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    const auto Listed = [this] {
        std::vector<Starwake_SgVorkanActorNode*> vorkans;
        for (OvSgNode* p = m_pAdventure->GetFirstSgNode(); p; p = p->m_pNextInstance)
            if (auto* pVorkan = dynamic_cast<Starwake_SgVorkanActorNode*>(p))
                vorkans.push_back(pVorkan);
        return vorkans;
    };
    ASSERT_EQ(Listed().size(), 1u);
    ASSERT_NE(ActVorkan(), nullptr);
    // It walks and looks round for a while: its states, sounds and sweep hold
    // whatever they hold when the act ends.
    for (int i = 0; i < 240; ++i)
        Frame();

    EndActAsThePauseScreenDoes();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Listed().empty()) << "a Vorkan outlived its act";

    Game().LoadEpisodeAct(1, 1);
    AdoptRequestedAct();
    if (HasFatalFailure())
        return;
    const std::vector<Starwake_SgVorkanActorNode*> vorkans = Listed();
    ASSERT_EQ(vorkans.size(), 1u);
    Starwake_SgVorkanActorNode* pVorkan = ActVorkan();
    ASSERT_EQ(pVorkan, vorkans[0]) << "the listed Vorkan is not the new act's";
    EXPECT_EQ(std::string(pVorkan->GetName()), std::string(kDemoVorkanActorName) + ":0");
    EXPECT_EQ(pVorkan->VorkanColour, 1u) << "the project's settings missed the new Vorkan";
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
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

// The mini-game terminals: walking into the assembly terminal runs the act's
// mini-game script, which takes the game from the manager's global and starts it.
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheAssemblyTerminalStartsTheAssemblyMaze)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    ASSERT_NE(dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName)), nullptr);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FALSE(pGames->IsRunning()) << "started before the player came";
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Assemble"));
    EXPECT_EQ(pGames->GetCurrentGame(), pGames->GetAssembleMiniGame());
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "ASSEMBLE");
}

// The assembly terminal's script sets maze 0 and its success callback; a
// success runs the callback once, which counts it in the script instance.
TEST_F(OvDemoEpisodeRunTest, TheAssemblyTerminalSetsMazeZeroAndItsSuccessCallbackRunsOnce)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    Starwake_MiniAssemble& rMaze = *pGames->m_pAssemble;
    rMaze.m_iCurrentMaze = 3;
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Assemble"));
    EXPECT_EQ(rMaze.m_iCurrentMaze, 0);
    EXPECT_STREQ(pGames->m_SuccessFunction.GetCString(), "AssembleWon");
    auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(InstanceOf(kDemoMiniGameScriptName));
    ASSERT_NE(pScript, nullptr);
    EXPECT_EQ(pGames->m_SuccessScript.Get(), pScript);

    // The manager, listed but not on the application's update list here, is
    // updated after each frame as the game's list would.
    rMaze.Succeed();
    for (int i = 0; i < 60 && pGames->IsRunning(); ++i)
    {
        if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
            pOverlay->m_Overlays.ClosePopup(true);
        Frame();
        pGames->Update();
    }
    EXPECT_FALSE(pGames->IsRunning()) << "the maze leaves the room";
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        pGames->Update();
    }
    lua_State* pState = OvLuaScriptManager::Get()->GetState();
    lua_rawgeti(pState, LUA_REGISTRYINDEX, pScript->GetEnvironmentRef());
    lua_getfield(pState, -1, "AssembleSolved");
    EXPECT_EQ(lua_tonumber(pState, -1), 1.0) << "the callback ran once";
    lua_pop(pState, 2);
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

// The Skarnthrall over the generated act: the kind's own instance under its
// body's entity, bound to its written controller (its states' entries name
// their streams) and rig, with its sounds and its two arcs found (off); it
// guards calmly while the player is at the start. The player walking into its
// danger range is struck dead by electricity, both arcs reaching from it onto
// the player; the death sequence starts, and once it has run the act restarts
// as after any death: the player alive at its start, the Skarnthrall on guard
// at its post with its arcs off.
TEST_F(OvDemoFoesRunTest, TheSkarnthrallGuardsBesideTheGoldPillarStrikesThePlayerWhoComesCloseAndTheActRestarts)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pThrall = KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName);
    ASSERT_NE(pThrall, nullptr) << "no Skarnthrall of the kind under its body";
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);

    for (int i = 0; i < 60; ++i)
        Frame();
    OvSgAnimControllerNode* pController = pThrall->GetAnimController();
    ASSERT_NE(pController, nullptr) << "the written controller was not bound";
    ASSERT_NE(pThrall->GetTransformAnimator(), nullptr) << "the rig was not found";
    EXPECT_EQ(pThrall->m_iNeckChannel, 1);
    EXPECT_EQ(pThrall->m_iHeadChannel, 2);
    for (uint32_t i = 0; i < SKARNTHRALL_SOUND_COUNT; ++i)
        EXPECT_NE(pThrall->m_apSounds[i], nullptr) << g_apcSkarnthrallSoundNames[i];
    EXPECT_EQ(StatesWithStreams(pController),
              (std::vector<std::string>{"Skarnthrall_IntoWalk", "Skarnthrall_Walk", "Skarnthrall_WalkToIdle",
                                        "Skarnthrall_WalkToWalkAttack", "Skarnthrall_WalkAttack",
                                        "Skarnthrall_WalkAttackToIdle", "Skarnthrall_Search", "Skarnthrall_Move",
                                        "Skarnthrall_Death"}));
    EXPECT_STREQ(pController->GetLastRequestedName().GetCString(), "_Move");
    EXPECT_EQ(pThrall->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pThrall->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player at the start";
    EXPECT_EQ(pPlayer->m_uiDeathCause, 0u);
    const OvVector3 start = pThrall->GetTransformNode()->GetWorldPosition();
    EXPECT_NEAR(start.x, kDemoSkarnthrallPosition[0], 1e-3f);
    EXPECT_NEAR(start.z, kDemoSkarnthrallPosition[1], 1e-3f);

    OvSgSfxLightningNode* apArcs[2] = {dynamic_cast<OvSgSfxLightningNode*>(pThrall->GetArc(0)),
                                       dynamic_cast<OvSgSfxLightningNode*>(pThrall->GetArc(1))};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(apArcs[i], nullptr) << kDemoSkarnthrallArcNames[i] << " is not its arc";
        EXPECT_STREQ(apArcs[i]->GetNameOrDefault(), kDemoSkarnthrallArcNames[i]);
        EXPECT_FALSE(apArcs[i]->m_uiBaseFlags & Bnf_Enabled) << "an arc on while it guards";
        EXPECT_EQ(apArcs[i]->StartNode, pThrall->GetTransformNode());
    }

    // The player steps up beside it: it charges and strikes, its arcs on the player.
    PlacePlayer(pPlayer, kDemoSkarnthrallPosition[0] + 0.8f, kDemoSkarnthrallPosition[1] + 0.5f);
    for (int i = 0; i < 600 && pPlayer->m_uiDeathCause == 0; ++i)
        Frame();
    EXPECT_EQ(pPlayer->m_uiDeathCause, 3u) << "not struck; behaviour " << pThrall->m_BehaviourMachine.GetTopId()
                                           << ", last request " << pController->GetLastRequestedName().GetCString();
    Frame();
    for (OvSgSfxLightningNode* pArc : apArcs)
    {
        EXPECT_TRUE(pArc->m_uiBaseFlags & Bnf_Enabled) << pArc->GetNameOrDefault() << " is off during the strike";
        EXPECT_EQ(pArc->EndNode, pPlayer->GetTransformNode()) << pArc->GetNameOrDefault();
    }
    DieAndRestartTheAct();
    if (HasFatalFailure())
        return;
    pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    pThrall = KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName);
    ASSERT_NE(pPlayer, nullptr);
    ASSERT_NE(pThrall, nullptr);
    EXPECT_EQ(pPlayer->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_HUMANCONTROL) << "the player is not back in control";
    const OvVector3 back = pPlayer->GetTransformNode()->GetWorldPosition();
    EXPECT_GT(std::hypot(back.x - kDemoSkarnthrallPosition[0], back.z - kDemoSkarnthrallPosition[1]), 5.0f)
        << "the player is not back at its start: " << back.x << ", " << back.z;
    EXPECT_EQ(pThrall->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    const OvVector3 post = pThrall->GetTransformNode()->GetWorldPosition();
    EXPECT_NEAR(post.x, kDemoSkarnthrallPosition[0], 1e-2f);
    EXPECT_NEAR(post.z, kDemoSkarnthrallPosition[1], 1e-2f);
    for (int i = 0; i < 2; ++i)
        if (OvSgNode* pArc = pThrall->GetArc(i))
        {
            EXPECT_FALSE(pArc->m_uiBaseFlags & Bnf_Enabled) << kDemoSkarnthrallArcNames[i] << " is still on";
        }
}

// The Diver over the generated act: the kind's own instance under its body's
// entity, bound to its written controller and rig, with no arcs; it guards
// calmly, and the player stepping up to it dies by touch ("Umbrel").
TEST_F(OvDemoFoesRunTest, TheDiverGuardsBeforeTheTealPillarAndKillsThePlayerItTouches)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pDiver = KindUnder<Starwake_SgDiverActorNode>(kDemoDiverName);
    ASSERT_NE(pDiver, nullptr) << "no Diver of the kind under its body";
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    for (int i = 0; i < 60; ++i)
        Frame();
    OvSgAnimControllerNode* pController = pDiver->GetAnimController();
    ASSERT_NE(pController, nullptr) << "the written controller was not bound";
    ASSERT_NE(pDiver->GetTransformAnimator(), nullptr) << "the rig was not found";
    EXPECT_EQ(StatesWithStreams(pController),
              (std::vector<std::string>{"Diver_IntoWalk", "Diver_Walk", "Diver_WalkToIdle", "Diver_WalkToWalkAttack",
                                        "Diver_WalkAttack", "Diver_WalkAttackToIdle", "Diver_Search", "Diver_Move",
                                        "Diver_Death"}));
    EXPECT_EQ(pDiver->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pDiver->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player at the start";
    const OvVector3 post = pDiver->GetTransformNode()->GetWorldPosition();
    EXPECT_NEAR(post.x, kDemoDiverPosition[0], 1e-3f);
    EXPECT_NEAR(post.z, kDemoDiverPosition[1], 1e-3f);

    PlacePlayer(pPlayer, kDemoDiverPosition[0] - 0.6f, kDemoDiverPosition[1] - 0.8f);
    for (int i = 0; i < 600 && pPlayer->m_uiDeathCause == 0; ++i)
        Frame();
    EXPECT_EQ(pPlayer->m_uiDeathCause, OV_DEATH_BY_UMBREL)
        << "not killed; behaviour " << pDiver->m_BehaviourMachine.GetTopId() << ", last request "
        << pController->GetLastRequestedName().GetCString();
}

// The picture of the act a second and a half in, from the default camera:
// the Skarnthrall stands on guard behind the gold pillar, the Diver before the
// teal pillar and the Skarn on its route round the violet pillar, each seen:
// with the clock held, hiding its body changes the picture round where
// WorldToScreen puts its middle.
TEST_F(OvDemoFoesRunTest, ThePictureShowsTheSkarnthrallAndDiverOnGuardAndTheSkarnOnItsRoute)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 90; ++i)
        Frame();
    m_fFrameSeconds = 0.0f;
    auto capture = [this] {
        OvCapturedFrame frame;
        CaptureWhile(frame, [this] {
            for (int i = 0; i < 2; ++i)
                Frame();
        });
        return frame;
    };
    struct Foe
    {
        const char* pcBody;
        OvSgActorNode* pActor;
        float fMiddle;   // m above the floor
        int iBehaviour;
    };
    const Foe foes[] = {
        {kDemoSkarnthrallName, KindUnder<Starwake_SgSkarnthrallActorNode>(kDemoSkarnthrallName), 0.9f,
         OV_ACTOR_BEHAVIOUR_GUARD},
        {kDemoDiverName, KindUnder<Starwake_SgDiverActorNode>(kDemoDiverName), 0.45f, OV_ACTOR_BEHAVIOUR_GUARD},
        {kDemoSkarnName, KindUnder<Starwake_SgSkarnActorNode>(kDemoSkarnName), 0.55f, OV_ACTOR_BEHAVIOUR_PATROL},
    };
    for (const Foe& foe : foes)
    {
        SCOPED_TRACE(foe.pcBody);
        ASSERT_NE(foe.pActor, nullptr);
        EXPECT_EQ(foe.pActor->m_BehaviourMachine.GetTopId(), foe.iBehaviour);
        OvSgNode* pBody = InstanceOf(foe.pcBody);
        ASSERT_NE(pBody, nullptr);
        OvVector3 at = foe.pActor->GetTransformNode()->GetWorldPosition();
        at.y = kDemoFloorHeight + foe.fMiddle;
        const OvVector3 s = m_pCameras->GetDefaultCamera()->WorldToScreen(at);
        const int32_t iX = int32_t(s.x * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        const int32_t iY = int32_t(kPictureSize - s.y * kPictureSize / OV_VIRTUAL_SCREEN_SIZE);
        ASSERT_TRUE(iX >= 0 && iX < kPictureSize && iY >= 0 && iY < kPictureSize) << iX << ", " << iY;
        const OvCapturedFrame shown = capture();
        pBody->m_uiBaseFlags &= ~Bnf_ActiveRender;
        const OvCapturedFrame hidden = capture();
        pBody->m_uiBaseFlags |= Bnf_ActiveRender;
        ASSERT_EQ(shown.m_uiWidth, uint32_t(kPictureSize));
        ASSERT_EQ(hidden.m_uiWidth, uint32_t(kPictureSize));
        int iChanged = 0, iElsewhere = 0;
        for (int32_t y = 0; y < kPictureSize; ++y)
            for (int32_t x = 0; x < kPictureSize; ++x)
            {
                const size_t i = (size_t(y) * kPictureSize + size_t(x)) * 4;
                int iDifference = 0;
                for (int c = 0; c < 3; ++c)
                    iDifference += std::abs(int(shown.m_Pixels[i + c]) - int(hidden.m_Pixels[i + c]));
                if (iDifference <= 30)
                    continue;
                if (std::abs(x - iX) <= 3 && std::abs(y - iY) <= 3)
                    ++iChanged;
                else if (std::abs(x - iX) > 8 || std::abs(y - iY) > 8)
                    ++iElsewhere;
            }
        EXPECT_GE(iChanged, 3) << "not seen round (" << iX << ", " << iY << ")";
        EXPECT_LE(iElsewhere, 2) << "the picture changed away from its body";
    }
    const OvVector3 skarn = foes[2].pActor->GetTransformNode()->GetWorldPosition();
    EXPECT_GT((skarn - OvVector3(kDemoSkarnRoute[0][0], kDemoFloorHeight, kDemoSkarnRoute[0][1])).Length(), 0.3f)
        << "the Skarn has not set out along its route";
}

// The Skarn and the Skarnmite over the generated act: each the kind's own
// instance, bound to its written controller and rig, with its sounds found.
// The Skarn patrols its route round the violet pillar, calm: its walk's root
// motion carries it along the route's first side, it stops at the route's
// second point and looks round (its head turns both ways) while it stands,
// then walks on; the Skarnmite guards its corner and rears up when the player
// comes close.
TEST_F(OvDemoFoesRunTest, TheSkarnPatrolsItsRouteAndTheSkarnmiteRearsUpAtThePlayer)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pSkarn = KindUnder<Starwake_SgSkarnActorNode>(kDemoSkarnName);
    ASSERT_NE(pSkarn, nullptr) << "no Skarn of the kind under its body";
    auto* pMite = KindUnder<Starwake_SgSkarnmiteActorNode>(kDemoSkarnmiteName);
    ASSERT_NE(pMite, nullptr) << "no Skarnmite of the kind under its body";
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    OvSgTransformNode* pBody = pSkarn->GetTransformNode();
    ASSERT_NE(pBody, nullptr);
    const OvVector3 start = pBody->GetWorldPosition();
    EXPECT_NEAR(start.x, kDemoSkarnRoute[0][0], 1e-3f);
    EXPECT_NEAR(start.z, kDemoSkarnRoute[0][1], 1e-3f);

    // Its distance (x, z) from the closed route.
    auto offRoute = [](const OvVector3& at) {
        float fNearest = 1e9f;
        for (int i = 0; i < 4; ++i)
        {
            const float* a = kDemoSkarnRoute[i];
            const float* b = kDemoSkarnRoute[(i + 1) % 4];
            const float dx = b[0] - a[0], dz = b[1] - a[1];
            const float t = std::clamp(((at.x - a[0]) * dx + (at.z - a[1]) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
            fNearest = std::min(fNearest, std::hypot(at.x - a[0] - t * dx, at.z - a[1] - t * dz));
        }
        return fNearest;
    };
    // Twenty frames a second: the first side, the look round and on. Its
    // steering point runs about a metre ahead of it, and it stops when that
    // point passes a route point.
    m_fFrameSeconds = 0.05f;
    float fFurthestOff = 0.0f, fStoodFor = 0.0f, fLongestStand = 0.0f, fLeftMost = 0.0f, fRightMost = 0.0f;
    float fStandToPoint = 1e9f;
    bool bWalked = false, bWalkedOn = false;
    OvVector3 last = start, stand;
    for (int i = 0; i < 300 && !bWalkedOn; ++i)
    {
        Frame();
        const OvVector3 at = pBody->GetWorldPosition();
        fFurthestOff = std::max(fFurthestOff, offRoute(at));
        const bool bStill = (at - last).Length() < 0.005f;
        last = at;
        if (OvSgAnimControllerNode* pController = pSkarn->GetAnimController())
            if (const OvAnimControllerState* pPlaying = pController->GetFirstActiveState())
                bWalked = bWalked || std::string(pPlaying->m_pDef->GetName()) == "Skarn_Walk";
        if (bStill && (at - start).Length() > 1.0f)
        {
            fStoodFor += m_fFrameSeconds;
            if (fStoodFor > fLongestStand)
            {
                fLongestStand = fStoodFor;
                stand = at;
            }
            const float fYaw = pSkarn->m_pWeapon ? pSkarn->m_pWeapon->GetFocusYaw().GetCurrent() : 0.0f;
            fLeftMost = std::max(fLeftMost, fYaw);
            fRightMost = std::min(fRightMost, fYaw);
        }
        else
        {
            fStoodFor = 0.0f;
        }
        // Walking on after a stand.
        bWalkedOn = fLongestStand > 2.0f && (at - stand).Length() > 0.5f;
    }
    m_fFrameSeconds = 1.0f / 60.0f;
    for (const auto& point : kDemoSkarnRoute)
        fStandToPoint = std::min(fStandToPoint, std::hypot(stand.x - point[0], stand.z - point[1]));
    EXPECT_TRUE(bWalked) << "its walk never played";
    EXPECT_LT(fFurthestOff, 0.6f) << "it left its route";
    EXPECT_GT(fLongestStand, 2.0f) << "it did not stop on its route";
    EXPECT_LT(fStandToPoint, 1.3f) << "it stopped away from the route points, at " << stand.x << ", " << stand.z;
    EXPECT_GT(fLeftMost, 20.0f) << "it did not look round";
    EXPECT_LT(fRightMost, -20.0f) << "it did not look round";
    EXPECT_TRUE(bWalkedOn) << "it did not walk on";
    OvSgAnimControllerNode* pSkarnController = pSkarn->GetAnimController();
    ASSERT_NE(pSkarnController, nullptr);
    ASSERT_NE(pSkarn->GetTransformAnimator(), nullptr);
    EXPECT_EQ(StatesWithStreams(pSkarnController),
              (std::vector<std::string>{"Skarn_Walk", "Skarn_IdleToShoot", "Skarn_ShootRecoil", "Skarn_ShootToIdle",
                                        "Skarn_Move"}));
    EXPECT_NE(pSkarn->m_pStompSound, nullptr);
    EXPECT_NE(pSkarn->m_pArmsUpSound, nullptr);
    EXPECT_NE(pSkarn->m_pArmsDownSound, nullptr);
    EXPECT_EQ(pSkarn->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_EQ(pSkarn->m_AIManager.m_uiAlertLevel, 0u) << "it noticed the player at the start";

    OvSgAnimControllerNode* pMiteController = pMite->GetAnimController();
    ASSERT_NE(pMiteController, nullptr);
    EXPECT_EQ(StatesWithStreams(pMiteController),
              (std::vector<std::string>{"Skarnmite_ReadyToAttack", "Skarnmite_Move"}));
    EXPECT_NE(pMite->m_pMoveSound, nullptr);
    EXPECT_EQ(pMite->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_GUARD);
    EXPECT_EQ(pMite->m_AIManager.m_uiAlertLevel, 0u);

    // The player steps up in front of it, out of the Skarnthrall's danger range: it rears up.
    PlacePlayer(pPlayer, kDemoSkarnmitePosition[0] + 0.6f, kDemoSkarnmitePosition[1] + 1.2f);
    bool bReared = false;
    for (int i = 0; i < 300 && !bReared; ++i)
    {
        Frame();
        bReared = std::string(pMiteController->GetLastRequestedName().GetCString()) == "_ReadyToAttack";
    }
    EXPECT_TRUE(bReared) << "last request " << pMiteController->GetLastRequestedName().GetCString() << ", behaviour "
                         << pMite->m_BehaviourMachine.GetTopId();
    EXPECT_GT(pMite->m_AIManager.m_uiAlertLevel, 0u);
    EXPECT_EQ(pPlayer->m_uiDeathCause, 0u);
}

// The Vorkan on its rig over the generated act: it links the rig's head, neck
// and gun joints and both swooshes of its look sweep. As it patrols and looks
// round, the dome's turn is the head joint's adjustment matrix (the torso's the
// neck's) and the dome's entity, hung on that joint, turns with it. A script
// turns its random fire on. The player stepping into its sight turns it and is
// shot dead, its gun joint aimed at the player while it attacks; once the
// death sequence has run the act restarts, and the reset Vorkan patrols again
// with its random fire off.
TEST_F(OvDemoFoesRunTest, TheVorkanTurnsItsDomeOnItsRigAimsItsGunAndShootsThePlayerDead)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    LoadActWithFoes();
    if (HasFatalFailure())
        return;
    auto* pVorkan = KindUnder<Starwake_SgVorkanActorNode>(kDemoVorkanName);
    ASSERT_NE(pVorkan, nullptr) << "no Vorkan of the kind under its body";
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    auto* pDome = dynamic_cast<OvSgTransformNode*>(InstanceOf(kDemoVorkanDomeName));
    ASSERT_NE(pDome, nullptr);
    Frame();
    OvSgAnimatorNode* pRig = pVorkan->GetTransformAnimator();
    ASSERT_NE(pRig, nullptr) << "the rig was not found";
    EXPECT_EQ(pVorkan->m_iHeadChannel, kDemoVorkanHeadJoint);
    EXPECT_EQ(pVorkan->m_iNeckChannel, kDemoVorkanNeckJoint);
    ASSERT_EQ(pVorkan->m_iGunJoint, kDemoVorkanGunJoint);
    const FoeLookSweep& rSweep = pVorkan->m_Part.m_LookSweep;
    const auto named = [](const OvSgNode* pNode, const char* pcName) {
        return pNode && std::string(pNode->GetNameOrDefault()).rfind(pcName, 0) == 0;
    };
    EXPECT_TRUE(named(rSweep.m_pSwooshA, kDemoVorkanSwooshNames[0]));
    EXPECT_TRUE(named(rSweep.m_pSwooshB, kDemoVorkanSwooshNames[1]));
    EXPECT_TRUE(named(rSweep.m_pLook, kDemoVorkanLookName));
    EXPECT_TRUE(named(rSweep.m_pBase, kDemoVorkanSweepBaseName));
    OvSgTransformNode* pBody = pVorkan->GetTransformNode();
    ASSERT_NE(pBody, nullptr);

    // Yaw (degrees) of a world matrix's forward axis about the body's.
    const auto yawOnBody = [pBody](const OvMatrix44& m) {
        const OvVector3 f = m.GetRow(2), b = pBody->WorldMatrix().GetRow(2);
        return std::atan2(b.z * f.x - b.x * f.z, b.x * f.x + b.z * f.z) * 180.0f / 3.14159265f;
    };
    // The joint's adjustment matrix against the yaw matrix of the angle.
    const auto turnedBy = [pRig](int32_t iJoint, float fDegrees) {
        const float a = fDegrees * 3.14159265f / 180.0f;
        const OvMatrix44 m = pRig->m_OffsetMatrices.at(size_t(iJoint));
        const float afRows[3][3] = {{std::cos(a), 0.0f, -std::sin(a)}, {0.0f, 1.0f, 0.0f}, {std::sin(a), 0.0f, std::cos(a)}};
        float fWorst = 0.0f;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                fWorst = std::max(fWorst, std::fabs(m.m[r][c] - afRows[r][c]));
        return fWorst;
    };
    // Until half a second after its first look aside (the dome follows its
    // joint a frame or two behind).
    float fMostFocus = 0.0f, fMostDome = 0.0f, fWorstHead = 0.0f, fWorstNeck = 0.0f;
    for (int i = 0, iAfter = 0; i < 600 && iAfter < 30; ++i, iAfter += fMostFocus >= 40.0f ? 1 : 0)
    {
        Frame();
        const float fFocus = pVorkan->m_Part.GetFocusYaw().GetCurrent();
        fWorstHead = std::max(fWorstHead, turnedBy(kDemoVorkanHeadJoint, fFocus));
        fWorstNeck = std::max(fWorstNeck, turnedBy(kDemoVorkanNeckJoint, pVorkan->m_Part.GetAimYaw().GetCurrent()));
        fMostFocus = std::max(fMostFocus, std::fabs(fFocus));
        fMostDome = std::max(fMostDome, std::fabs(yawOnBody(pDome->WorldMatrix())));
    }
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
    EXPECT_GE(fMostFocus, 40.0f) << "it did not look round";
    EXPECT_LT(fWorstHead, 1e-4f) << "the head joint did not take the dome's turn";
    EXPECT_LT(fWorstNeck, 1e-4f) << "the neck joint did not take the torso's turn";
    EXPECT_NEAR(fMostDome, fMostFocus, 4.0f) << "the dome did not turn with its joint";
    // The sweep stands its swooshes on its base, in the world.
    for (OvSgNode* pSwoosh : {rSweep.m_pSwooshA, rSweep.m_pSwooshB})
        if (pSwoosh && rSweep.m_pBase)
        {
            EXPECT_LT((pSwoosh->GetTransformNode()->GetWorldPosition() -
                       rSweep.m_pBase->GetTransformNode()->GetWorldPosition()).Length(), 1e-3f)
                << pSwoosh->GetNameOrDefault();
        }

    lua_State* pState = OvLuaScriptManager::Get()->GetState();
    ASSERT_NE(pState, nullptr);
    EXPECT_EQ(OvTestRunLua(pState, "FindNodeByName(\"" + std::string(pVorkan->GetName()) + "\"):EnableRandomFire()"),
              "");
    EXPECT_EQ(pVorkan->Random_Fire, 1u);

    // The player steps into the middle of its route.
    PlacePlayer(pPlayer, (kDemoVorkanRoute[0][0] + kDemoVorkanRoute[2][0]) * 0.5f,
                (kDemoVorkanRoute[0][1] + kDemoVorkanRoute[1][1]) * 0.5f);
    int iAttackFrames = 0;
    float fGunOff = 180.0f;
    for (int i = 0; i < 900 && pPlayer->m_uiDeathCause == 0; ++i)
    {
        Frame();
        if (pVorkan->m_BehaviourMachine.GetTopId() != OV_ACTOR_BEHAVIOUR_ATTACK)
            continue;
        // The gun joint's channel in the world, against the way to the player.
        const uint32_t uiBuffer = FrameBufferIndex.load();
        const OvMatrix44* pChannels = pRig->GetChannelMatrices(uiBuffer);
        ASSERT_NE(pChannels, nullptr);
        ASSERT_LT(uint32_t(kDemoVorkanGunJoint), pRig->GetChannelCount());
        const OvMatrix44 gun = pChannels[kDemoVorkanGunJoint] * pBody->GetWorldMatrix(uiBuffer);
        OvVector3 to = pPlayer->GetTransformNode()->GetWorldMatrix(uiBuffer).GetTranslation() - gun.GetTranslation();
        OvVector3 aim = gun.GetRow(2);
        to.Normalise();
        aim.Normalise();
        if (++iAttackFrames > 2)
            fGunOff = std::acos(std::clamp(aim.Dot(to), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    }
    EXPECT_EQ(pPlayer->m_uiDeathCause, 1u) << "not shot (\"blaster\" in episode 1); alert " << pVorkan->m_AIManager.m_uiAlertLevel
                                           << ", behaviour " << pVorkan->m_BehaviourMachine.GetTopId();
    EXPECT_GT(iAttackFrames, 2) << "it never attacked";
    EXPECT_LT(fGunOff, 3.0f) << "its gun did not aim at the player";

    DieAndRestartTheAct();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(KindUnder<Starwake_SgVorkanActorNode>(kDemoVorkanName), pVorkan) << "not the same Vorkan, reset";
    EXPECT_EQ(pVorkan->Random_Fire, 0u) << "the reset left its random fire on";
    EXPECT_EQ(pVorkan->m_BehaviourMachine.GetTopId(), OV_ACTOR_BEHAVIOUR_PATROL);
}

// The nano terminal opens the nano game prepared with "Easy" on the demo's own package.
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheNanoTerminalOpensTheNanoGamePreparedWithEasy)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Nano"));
    auto* pNano = dynamic_cast<Starwake_MiniNano*>(pGames->GetCurrentGame());
    ASSERT_NE(pNano, nullptr);
    EXPECT_EQ(pNano->m_iDifficulty, NanoDifficulty_Easy);
    ASSERT_TRUE(pNano->HasArrays());
    EXPECT_EQ(pNano->m_pSetupRings[0].m_pMolecules[3].m_uiColour, 4u);
    EXPECT_EQ(pNano->m_pSetupRings[0].m_fSpeed, -1.0f);
    // A bomb in the inner ring's first slot: a turn that meets it loses the game.
    EXPECT_EQ(pNano->m_pSetupRings[1].m_pMolecules[0].m_uiActive, 1u);
    EXPECT_EQ(pNano->m_pSetupRings[1].m_pMolecules[0].m_uiVolatile, 1u);
    // Started: the layout the demo wrote is asked for.
    EXPECT_EQ(pNano->m_iState, OvMiniGameState_Starting);
    EXPECT_EQ(pNano->m_bLoadPending, 1);
    EXPECT_TRUE(std::filesystem::exists(pNano->m_sLayoutPath + ".dat")) << pNano->m_sLayoutPath;
    EXPECT_STREQ(pNano->m_sLayoutPath.c_str(), "Data/Episode_1/VelaTool/MiniGames/Nano/Nano");
}

// The circuit terminal at the left wall: walking in opens the circuit game on
// the demo's board 0, read from the generated episode (its two pairs of ends
// on a 12 x 8 board centred on the grid).
TEST_F(OvDemoEpisodeRunTest, WalkingIntoTheCircuitTerminalOpensTheDemoBoard)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    // The act's first frames put the player where it starts; then the player
    // stands where the walk starts, with the follow camera behind it, so that
    // "w" leads towards the terminal at the left wall.
    for (int i = 0; i < 30; ++i)
        Frame();
    const std::vector<OvDemoTerminal> terminals = OvDemoTerminals();
    const auto terminal = std::find_if(terminals.begin(), terminals.end(),
                                       [](const OvDemoTerminal& t) { return t.m_Name == "Demo_Terminal_Circuit"; });
    ASSERT_NE(terminal, terminals.end());
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    OvSgAdventureGame_CameraController* pCamera = m_pAdventure->m_pCameraController;
    ASSERT_NE(pPlayer, nullptr);
    ASSERT_NE(pCamera, nullptr);
    const OvVector3 start(terminal->m_afPosition[0], kDemoFloorHeight, terminal->m_afPosition[1] - 2.5f);
    OvMatrix44 place;
    place.SetTranslation(start);
    pPlayer->TeleportToMatrix(place, 1);
    pCamera->m_vPositionTarget = pCamera->m_PositionSpring.m_vValue = start + OvVector3(0.0f, 1.5f, -4.0f);
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Circuit"));
    auto* pCircuit = dynamic_cast<Starwake_MiniCircuit*>(pGames->GetCurrentGame());
    ASSERT_NE(pCircuit, nullptr);
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "CIRCUIT");
    EXPECT_NE(pCircuit->m_iState, OvMiniGameState_Idle);
    EXPECT_EQ(pCircuit->GetBoard(), 0u);
    ASSERT_EQ(pCircuit->m_Wires.size(), 4u) << "the demo board's two pairs";
    EXPECT_EQ(pCircuit->m_iOffsetX, 3);
    EXPECT_EQ(pCircuit->m_iOffsetY, 2);
    EXPECT_EQ(pCircuit->m_abColoursPresent[0], 1);
    EXPECT_EQ(pCircuit->m_abColoursPresent[3], 1);
    EXPECT_EQ(pCircuit->m_Placements.size(), 4u) << "two LEDs and two blockades from the component file";
}

// The keypad and lights terminals: walking in opens each game as the act's
// mini-game script set it up (a sequence of three keys; the lights' windows
// and speed), on its package from the episode's mini-game folder.
class OvDemoPanelLightsTest : public OvDemoEpisodeRunTest
{
protected:
    OvAdventureGame_MiniGameManager* WalkInto(const OvDemoTerminal& terminal)
    {
        OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
        EXPECT_NE(pGames, nullptr);
        LoadDemoAct();
        if (!pGames || HasFatalFailure())
            return nullptr;
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_FALSE(pGames->IsRunning()) << "started before the player came";
        return WalkIntoTerminal(terminal.m_Name.c_str()) ? pGames : nullptr;
    }
};

TEST_F(OvDemoPanelLightsTest, WalkingIntoTheKeypadTerminalOpensAThreeKeyPanel)
{
    OvAdventureGame_MiniGameManager* pGames = WalkInto(OvDemoPanelTerminal());
    ASSERT_NE(pGames, nullptr);
    EXPECT_TRUE(fs::exists(m_Folder / (std::string(kDemoPanelPackage) + ".dat")));
    EXPECT_EQ(pGames->GetCurrentGame(), pGames->GetPanelMiniGame());
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "PANEL");
    EXPECT_EQ(pGames->m_pPanel->m_iSequenceLength, kDemoPanelKeys);
    EXPECT_EQ(pGames->m_pPanel->m_sLayoutPath, kDemoPanelPackage);
}

TEST_F(OvDemoPanelLightsTest, WalkingIntoTheLightsTerminalOpensTheRunningLights)
{
    OvAdventureGame_MiniGameManager* pGames = WalkInto(OvDemoLightsTerminal());
    ASSERT_NE(pGames, nullptr);
    EXPECT_TRUE(fs::exists(m_Folder / (std::string(kDemoLightsPackage) + ".dat")));
    EXPECT_EQ(pGames->GetCurrentGame(), pGames->GetLightsMiniGame());
    EXPECT_STREQ(pGames->GetMiniGameID().GetCString(), "LIGHTS");
    EXPECT_EQ(pGames->m_pLights->m_uiWinSize, kDemoLightsWinSize);
    EXPECT_EQ(pGames->m_pLights->m_uiSafeSize, kDemoLightsSafeSize);
    EXPECT_FLOAT_EQ(pGames->m_pLights->m_fSpeed, kDemoLightsSpeed);
}

// The circuit terminal, played: the game loads the demo's own package and
// board, the mouse (SDL events through the program's event pump) joins each
// pair of start cells along its row, the board is won and the game ends,
// leaving the player in the room, which runs on: "s" walks the player back.
TEST_F(OvDemoEpisodeRunTest, JoiningBothPairsOfTheCircuitTerminalsBoardWithTheMouseWinsAndReturnsToTheRoom)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    OpenUiPackages();
    OpenDrawing();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Circuit"));
    auto* pCircuit = dynamic_cast<Starwake_MiniCircuit*>(pGames->GetCurrentGame());
    ASSERT_NE(pCircuit, nullptr);
    ASSERT_TRUE(MiniGameFramesUntil([&] { return pCircuit->m_iState == OvMiniGameState_Playing; }))
        << "the package " << pCircuit->m_sLayoutPath << " never loaded";
    EXPECT_EQ(pCircuit->m_sLayoutPath, std::string(kDemoCircuitFolder) + "/Circuit");
    // The card's closing animation clears the devices for a while.
    for (int i = 0; i < 60; ++i)
        MiniGameFrame();

    JoinCircuitPairsWithThePointer(*pCircuit);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(MiniGameFramesUntil([&] { return !pGames->IsRunning(); })) << "the game never ended";
    EXPECT_EQ(pCircuit->m_iResult, OvMiniGameResult_Success);
    EXPECT_EQ(pCircuit->m_iState, OvMiniGameState_Idle);
    for (uint32_t i = 0; i < m_pAdventure->GetModalScreenCount(); ++i)
        EXPECT_NE(m_pAdventure->m_ModalScreens.Get(i), pGames) << "the game still holds the room";

    // Back in the room: the player walks again.
    auto* pPlayer = dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName));
    ASSERT_NE(pPlayer, nullptr);
    const OvVector3 before = pPlayer->GetTransformNode()->WorldMatrix().GetTranslation();
    Key(true, 's');
    for (int i = 0; i < 60; ++i)
        MiniGameFrame();
    Key(false, 's');
    const OvVector3 after = pPlayer->GetTransformNode()->WorldMatrix().GetTranslation();
    EXPECT_GT((after - before).Length(), 0.3f) << "the player does not walk after the game";
    EXPECT_FALSE(pGames->IsRunning()) << "walking back opened a game";
}

// The beacon terminal, played with the mouse: the game loads the demo's own
// package and plays the wave its script drew (read from the game); turning
// each knob clockwise (SDL drags round it) raises its value by the turn, and
// the player's trace in the strips handed to the prim manager follows: flat
// with both knobs at 0, lifted but flat after the amplitude knob's turn, as
// tall as the amplitude with about 50 f / 2 pi waves after the frequency
// knob's; the target's trace keeps the drawn wave's height.
TEST_F(OvDemoEpisodeRunTest, TheBeaconsPlayerTraceFollowsTheKnobsTurnedWithTheMouse)
{
    OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
    ASSERT_NE(pGames, nullptr);
    OpenUiPackages();
    OpenDrawing();
    if (HasFatalFailure())
        return;
    LoadDemoAct();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_TRUE(WalkIntoTerminal("Demo_Terminal_Beacon"));
    Starwake_MiniBeacon& rBeacon = *pGames->m_pBeacon;
    ASSERT_EQ(pGames->GetCurrentGame(), &rBeacon);
    ASSERT_TRUE(MiniGameFramesUntil(
        [&] { return rBeacon.m_iState == OvMiniGameState_Playing && rBeacon.m_bTracesVisible; }))
        << "the package " << rBeacon.m_sLayoutPath << " never loaded";
    EXPECT_EQ(rBeacon.m_sLayoutPath, std::string(kDemoBeaconPackage));
    for (int i = 0; i < 60; ++i)
        MiniGameFrame();
    ASSERT_EQ(rBeacon.m_iState, OvMiniGameState_Playing);

    // The strips one render hands the prim manager (the overlay material, list
    // 9, 200 points each), read back from its blocks: each point's y (layout
    // thousandths, a + 100 x amplitude x sine / 720 x 1000), by the trace's colour.
    struct Traces
    {
        std::vector<std::vector<float>> m_Player, m_Target;
    };
    const auto render = [&] {
        Traces traces;
        m_pPrims->ResetBatches();
        rBeacon.Render();
        for (OvPrimSectionData* pSection = m_pPrims->GetQueueHead(); pSection; pSection = pSection->m_pQueueLink)
            for (OvPrimPacket* pPacket = pSection->m_pFirstPacket; pPacket; pPacket = pPacket->m_pNextPacket)
            {
                const auto* pMaterial = dynamic_cast<const OvDefMaterialNode*>(pPacket->GetMaterial());
                if (!pMaterial || std::string(pMaterial->GetNameOrDefault()) != "Ov_Material_OvROS_Tex2D" ||
                    pSection->GetListCode() != 9u ||
                    uint32_t(pPacket->m_uiVertexEnd) - pPacket->m_Record.m_uiFirstVertex != OV_BEACON_POINTS)
                    continue;
                OvPrimHandle strip;
                strip.m_pBlock = pSection->m_pBlock;
                strip.m_uiFirstVertex = uint16_t(pPacket->m_Record.m_uiFirstVertex);
                const OvVector3* pPositions = strip.GetPositions();
                const uint32_t* puiColours = strip.GetColours();
                if (!pPositions || !puiColours)
                    continue;
                std::vector<float> ys;
                for (uint32_t i = 0; i < OV_BEACON_POINTS; ++i)
                    ys.push_back(pPositions[i].y);
                if (puiColours[0] == 0xFF0695CCu)
                    traces.m_Player.push_back(ys);
                else if (puiColours[0] == 0xFF0F38A0u)
                    traces.m_Target.push_back(ys);
            }
        m_pPrims->ResetBatches();
        EXPECT_EQ(traces.m_Player.size(), OV_BEACON_LINES);
        EXPECT_EQ(traces.m_Target.size(), OV_BEACON_LINES);
        return traces;
    };
    // A strip's amplitude, and its waves: the crossings upwards through the
    // middle of its range.
    struct Shape
    {
        float m_fAmplitude = 0.0f;
        int m_iWaves = 0;
    };
    const auto shapeOf = [](const std::vector<std::vector<float>>& strips) {
        Shape shape;
        if (strips.empty())
            return shape;
        const std::vector<float>& ys = strips.front();
        const auto [pLow, pHigh] = std::minmax_element(ys.begin(), ys.end());
        const float fMiddle = 0.5f * (*pLow + *pHigh);
        shape.m_fAmplitude = (*pHigh - *pLow) * 0.72f / 200.0f;
        for (size_t i = 1; i < ys.size(); ++i)
            shape.m_iWaves += ys[i - 1] < fMiddle && ys[i] >= fMiddle ? 1 : 0;
        return shape;
    };
    const float fTargetAmplitude = rBeacon.m_fTargetAmplitude;
    EXPECT_EQ(rBeacon.m_fPlayerAmplitude, 0.0f);
    Traces traces = render();
    EXPECT_EQ(shapeOf(traces.m_Player).m_fAmplitude, 0.0f) << "flat with the knobs at 0";
    EXPECT_NEAR(shapeOf(traces.m_Target).m_fAmplitude, fTargetAmplitude, 0.02f);
    const Shape target = shapeOf(traces.m_Target);

    // A turn clockwise round the knob's centre (where the stretched layout of
    // this square window puts it), held from a press inside it a little up and
    // right of the centre; the turn starts that way, away from the knob's 360/0
    // point (straight up), so no step crosses it. The knob's value after it:
    // the value before (the step from the press to the turn's start changes it
    // a few hundredths at most) plus the turn.
    const auto turn = [&](int32_t iKnob, float fTurn, float& rfValue) {
        const OvAdventureGame_VelaControl& rKnob = *rBeacon.m_ppControls[iKnob];
        // Layout pixels; the pointer's are the mouse's units times 1.28 across, 0.72 down.
        const float fScale = GetUiScale();
        const float fTurnX = (rKnob.m_fPosX - 640.0f) * fScale + 640.0f, fTurnY = rKnob.m_fPosY;
        const float fPressX = fTurnX + 9.0f * fScale, fPressY = rKnob.m_fPosY - 24.0f;
        SdlPointerTo(fPressX / 1.28f, fPressY / 0.72f);
        for (int i = 0; i < 3; ++i)
            MiniGameFrame();
        SdlLeftButton(true);
        MiniGameFrame();
        ASSERT_EQ(rBeacon.m_bGrab, 1) << "knob " << iKnob << " not taken";
        // Radians clockwise from straight up.
        const float fStart = std::atan2(fPressX - fTurnX, fTurnY - fPressY);
        const auto pointAt = [&](float fAngle) {
            SdlPointerTo((fTurnX + 128.0f * std::sin(fAngle)) / 1.28f, (fTurnY - 128.0f * std::cos(fAngle)) / 0.72f);
        };
        pointAt(fStart);
        MiniGameFrame();
        const float fBefore = rfValue;
        EXPECT_LT(fBefore, 0.06f);
        for (int i = 1; i <= 32; ++i)
        {
            pointAt(fStart + fTurn * 6.2831853f * float(i) / 32.0f);
            MiniGameFrame();
        }
        SdlLeftButton(false);
        MiniGameFrame();
        EXPECT_NEAR(rfValue, fBefore + fTurn, 0.03f) << "knob " << iKnob;
    };
    // Half way to the target amplitude, well below the danger amplitude above it.
    turn(OV_BEACON_LEFT_KNOB, 0.5f * fTargetAmplitude, rBeacon.m_fPlayerAmplitude);
    ASSERT_EQ(rBeacon.m_iState, OvMiniGameState_Playing) << "the turn ended the game";
    EXPECT_GT(rBeacon.m_fPlayerAmplitude, 0.05f);
    EXPECT_EQ(rBeacon.m_fPlayerFrequency, 0.0f);
    // Frequency 0: a flat line, lifted by the amplitude times the sine of the phase.
    traces = render();
    EXPECT_LT(shapeOf(traces.m_Player).m_fAmplitude, 1e-3f);
    ASSERT_FALSE(traces.m_Player.empty());
    EXPECT_LE(std::fabs(traces.m_Player[0][0] - 285.0f / 720.0f * 1000.0f),
              rBeacon.m_fPlayerAmplitude * 100.0f / 0.72f + 1.0f);

    turn(OV_BEACON_RIGHT_KNOB, 0.25f, rBeacon.m_fPlayerFrequency);
    ASSERT_EQ(rBeacon.m_iState, OvMiniGameState_Playing) << "the turn ended the game";
    traces = render();
    const Shape turned = shapeOf(traces.m_Player);
    // 200 points at frequency f span 50 f radians: about two waves at 0.25.
    EXPECT_NEAR(turned.m_fAmplitude, rBeacon.m_fPlayerAmplitude, 0.02f) << "as tall as the amplitude knob";
    EXPECT_NEAR(float(turned.m_iWaves), 50.0f * rBeacon.m_fPlayerFrequency / 6.2831853f, 1.0f);
    EXPECT_NEAR(shapeOf(traces.m_Target).m_fAmplitude, target.m_fAmplitude, 0.02f) << "the target stays";
}
