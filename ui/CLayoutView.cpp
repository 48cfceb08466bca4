#include "ui/CLayoutView.h"

#include <cstring>

#include "render/gl/OvWindowManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/UiPackage.h"

CLayoutView::~CLayoutView()
{
    ChunkHandlerMap::Erase(UiFourCc("PTEX"));
}

void CLayoutView::Start()
{
    StartWithTargetSize(OvWindowManager::GetCurrentTargetWidth(), OvWindowManager::GetCurrentTargetHeight());
}

void CLayoutView::StartWithTargetSize(uint32_t uiWidth, uint32_t uiHeight)
{
    // The aspect in floating point: an integer quotient would read 4:3 as 1.
    const float fAspect = (uiWidth && uiHeight) ? float(uiWidth) / float(uiHeight) : 1.7777778f;
    const float s = 1.7777778f / fAspect;
    m_fUiScale = s;
    // translate(-640, -360) x scale(s, 1, 1) x translate(640, 360).
    const float afStretch[16] = {s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -640.0f * s + 640.0f, 0, 0, 1};
    MultiplyUiMatrix(m_fScreenMatrix, afStretch, m_fScreenMatrix);
}

void StartLayoutView(CLayoutView& rView)
{
    rView.Start();
}

float GetUiScale()
{
    const OvVelaToolManager* pManager = OvVelaToolManager::Get();
    return pManager ? pManager->m_LayoutView.m_fUiScale : 1.0f;
}

void ScreenToLayoutPoint(const CLayoutView& rView, float fX, float fY, float& rfX, float& rfY)
{
    const float fInverse = 1.0f / rView.m_fUiScale;
    rfX = (-1000.0f * fInverse + 1000.0f) * 0.5f + fX * fInverse;
    rfY = fY;
}

void LayoutToScreenPoint(const CLayoutView& rView, float fX, float fY, float& rfX, float& rfY)
{
    const float fInverse = 1.0f / rView.m_fUiScale;
    rfX = (fX - (1000.0f - 1000.0f * fInverse) * 0.5f) / fInverse;
    rfY = fY;
}

void MultiplyUiMatrix(const float* pA, const float* pB, float* pOut)
{
    float afResult[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            afResult[r * 4 + c] = pA[r * 4 + 0] * pB[0 * 4 + c] + pA[r * 4 + 1] * pB[1 * 4 + c] +
                                  pA[r * 4 + 2] * pB[2 * 4 + c] + pA[r * 4 + 3] * pB[3 * 4 + c];
    std::memcpy(pOut, afResult, sizeof(afResult));
}

void DrawUiGouraudQuad(const GouraudKeyFrame& key, const CObjectEntry* pParent, const CObjectEntry* pObject,
                       uint32_t uiPriority)
{
    GetUiQuadDrawCalls().push_back(UiQuadDrawCall{key, pParent, pObject, uiPriority});
}

std::vector<UiQuadDrawCall>& GetUiQuadDrawCalls()
{
    static std::vector<UiQuadDrawCall> s_Calls;
    return s_Calls;
}
