#include "ui/CLayoutView.h"

#include "ui/UiPackage.h"

CLayoutView::~CLayoutView()
{
    ChunkHandlerMap::Erase(UiFourCc("PTEX"));
}

void StartLayoutView(CLayoutView& rView)
{
    rView.m_bStarted = 1;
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
