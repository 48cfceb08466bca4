/*
 * Passes window calls on to a services object when one is set, and otherwise keeps the scenes in
 * its own lists. It also holds the single window, render context and light objects, each built on
 * first use.
 */
#include "world/OvCameraStandIns.h"

#include <algorithm>

#include "core/OV_RTTI.h"
#include "core/OvSgTransformNodeRecord.h"

int OvWindowStandIn::HasWindows() const
{
    return m_pServices ? m_pServices->HasBuiltInWindows() : m_bHasWindows;
}

void OvWindowStandIn::AddSceneToDefaultWindow(OvSgNode* pScene)
{
    if (m_pServices)
        m_pServices->AddSceneToDefaultWindow(pScene);
    else
        m_DefaultWindowScenes.push_back(pScene);
}

void OvWindowStandIn::AddSceneToOverlayWindow(OvSgNode* pScene)
{
    if (m_pServices)
        m_pServices->AddSceneToOverlayWindow(pScene);
    else
        m_OverlayWindowScenes.push_back(pScene);
}

void OvWindowStandIn::RemoveSceneFromWindows(OvSgNode* pScene)
{
    if (m_pServices)
        m_pServices->RemoveSceneFromWindows(pScene);
    // Runs with services too, since a scene added before they were set would otherwise stay in
    // these lists.
    for (std::vector<OvSgNode*>* pList : {&m_DefaultWindowScenes, &m_OverlayWindowScenes})
        pList->erase(std::remove(pList->begin(), pList->end(), pScene), pList->end());
}

void OvWindowStandIn::QueueCameraFromDefault(OvSgNode* pCamera)
{
    // Counts every request, even one with a null camera or no services; only the forwarding needs
    // both.
    ++m_iQueuedFromDefault;
    if (m_pServices && pCamera)
        m_pServices->QueueCameraFromDefault(pCamera);
}

void OvWindowStandIn::QueueCameraRelease(OvSgNode* pCamera)
{
    ++m_iQueuedRelease;
    if (m_pServices && pCamera)
        m_pServices->QueueCameraRelease(pCamera);
}

OvWindowStandIn& OvGetWindowStandIn()
{
    static OvWindowStandIn s_Window;
    return s_Window;
}

void OvRenderContext::PublishFocus() const
{
    // Without a sink the context just keeps the values.
    if (m_pFocusSink)
        m_pFocusSink->SetFocus(m_pCamera, m_uiCameraFrame, m_CameraPosition);
}

OvRenderContext& OvGetRenderContext()
{
    static OvRenderContext s_Context;
    return s_Context;
}

OvLightStandIn& OvGetLightStandIn()
{
    static OvLightStandIn s_Lights;
    return s_Lights;
}
