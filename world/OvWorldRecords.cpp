/*
 * Provides the window, render-context and light-stack records that cameras and scenes share, each
 * as one global object. Window calls go to the installed service, or else to the record's own
 * lists.
 */
#include "world/OvWorldRecords.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvSgTransformNodeRecord.h"

int OvWorldWindow::HasWindows() const
{
    // With a service installed, m_bHasWindows is ignored.
    return m_pServices ? m_pServices->HasBuiltInWindows() : m_bHasWindows;
}

void OvWorldWindow::AddSceneToDefaultWindow(OvSgNode* pScene)
{
    if (m_pServices)
        m_pServices->AddSceneToDefaultWindow(pScene);
    else
        m_DefaultWindowScenes.push_back(pScene);
}

void OvWorldWindow::AddSceneToOverlayWindow(OvSgNode* pScene)
{
    if (m_pServices)
        m_pServices->AddSceneToOverlayWindow(pScene);
    else
        m_OverlayWindowScenes.push_back(pScene);
}

void OvWorldWindow::RemoveSceneFromWindows(OvSgNode* pScene)
{
    if (m_pServices)
        m_pServices->RemoveSceneFromWindows(pScene);
    // The own lists are swept even with a service installed, since scenes may have been added
    // before it came. All copies go: A, B, A without A leaves B.
    for (std::vector<OvSgNode*>* pList : {&m_DefaultWindowScenes, &m_OverlayWindowScenes})
        pList->erase(std::remove(pList->begin(), pList->end(), pScene), pList->end());
}

void OvWorldWindow::QueueCameraFromDefault(OvSgNode* pCamera)
{
    // Counted even for a null camera, which is not passed on.
    ++m_iQueuedFromDefault;
    if (m_pServices && pCamera)
        m_pServices->QueueCameraFromDefault(pCamera);
}

void OvWorldWindow::QueueCameraRelease(OvSgNode* pCamera)
{
    ++m_iQueuedRelease;
    if (m_pServices && pCamera)
        m_pServices->QueueCameraRelease(pCamera);
}

OvWorldWindow& OvGetWorldWindow()
{
    // Created on the first call, so it does not depend on the initialization order of other
    // globals.
    static OvWorldWindow s_Window;
    return s_Window;
}

void OvRenderContext::PublishFocus() const
{
    if (m_pFocusSink)
        m_pFocusSink->SetFocus(m_pCamera, m_uiCameraFrame, m_CameraPosition);
}

OvRenderContext& OvGetRenderContext()
{
    static OvRenderContext s_Context;
    return s_Context;
}

OvLightStacks& OvGetLightStacks()
{
    static OvLightStacks s_Lights;
    return s_Lights;
}
