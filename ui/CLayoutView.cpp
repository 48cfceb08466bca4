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
