#pragma once
// Typed builders of the UI package writer for the live side of a package: "KFRM"
// key-frame tracks (keys in the three layouts, labels by id), "SCNE" scenes (fit
// mode, W, H, root ids) and "OBJS" object tables with the kind records (groups
// with child-id arrays, linked ids, pivots, priorities, callback ids). Tracks,
// scenes and objects are written sorted by id, as the runtime searches them.
//
// Ids are StringIdHash values; the builders take them as numbers (OvUiId names).
// Ownership: plain values. Thread: any. Errors: none.
#include <cstdint>
#include <string>
#include <vector>

struct OvUiChunkWriter;
struct OvUiSetWriter;

uint32_t OvUiId(const std::string& name);

struct OvUiKey
{
    uint32_t m_uiLabel = 0;
    uint32_t m_uiFrame = 0;
    uint8_t m_aucColour[4] = {255, 255, 255, 255};   // red, green, blue, alpha
    float m_fX = 0.0f, m_fY = 0.0f;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    uint16_t m_usVisible = 1;
    float m_fRotation = 0.0f;
    float m_fDepth = 0.0f;
    uint8_t m_aucCorners[4][4] = {};                 // GouraudKeyFrame corners
    uint32_t m_auiParticle[15] = {};                 // ParticleKeyFrame words 40 to 96
};

struct OvUiTrack
{
    uint32_t m_uiId = 0;
    uint32_t m_uiStride = 40;    // 40, 56 (Gouraud) or 100 (particle)
    float m_fWidth = 0.0f, m_fHeight = 0.0f;
    std::vector<OvUiKey> m_Keys;
};

struct OvUiScene
{
    uint32_t m_uiId = 0;
    uint32_t m_uiFitMode = 0;
    float m_fWidth = 1280.0f, m_fHeight = 720.0f;
    std::vector<uint32_t> m_Roots;
};

struct OvUiObject
{
    uint32_t m_uiId = 0;
    char m_acKind[5] = "GORD";
    uint32_t m_uiTrack = 0;
    uint32_t m_uiPriority = 0;
    float m_fPivotX = 0.0f, m_fPivotY = 0.0f;
    std::vector<uint32_t> m_Children;   // groups
    uint32_t m_uiLinked = 0;            // GORD, GNRC, MSGB
    uint32_t m_uiCallback = 0;          // GNRC
    uint32_t m_uiBlend = 0;             // GORD, GNRC, TXTR: 0 alpha, 1 additive, 2 reverse subtract
    uint32_t m_uiTexture = 0;           // TXTR: texture id and the second (never drawn) id
    uint32_t m_uiTexture2 = 0;
    uint32_t m_uiFont = 0;              // TEXT: font and string ids, alignment, wrap and fit
    uint32_t m_uiString = 0;
    uint16_t m_usAlign = 0;
    bool m_bWrap = false, m_bFit = false;
    float m_fFitWidth = 0.0f;
    float m_fOffsetX = 0.0f, m_fOffsetY = 0.0f;
};

OvUiChunkWriter& OvUiAddKeyFrames(OvUiSetWriter& rSet, std::vector<OvUiTrack> tracks);
OvUiChunkWriter& OvUiAddScenes(OvUiSetWriter& rSet, std::vector<OvUiScene> scenes);
OvUiChunkWriter& OvUiAddObjects(OvUiSetWriter& rSet, std::vector<OvUiObject> objects);
