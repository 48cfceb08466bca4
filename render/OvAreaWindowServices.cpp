#include "render/OvAreaWindowServices.h"

namespace
{
// STAND-IN services over OvAreaStandInWindow.
class OvAreaWindowServicesStandIn : public OvAreaWindowServices
{
public:
    static OvAreaStandInWindow* Window(OvWindowDisplayLists* pWindow)
    {
        return dynamic_cast<OvAreaStandInWindow*>(pWindow);
    }

    OvWindowDisplayLists* CreateWindowNode() override
    {
        auto* pWindow = new OvAreaStandInWindow;
        pWindow->AddRef();
        return pWindow;
    }
    OvNodeBase* GetCurrentCamera(OvWindowDisplayLists* pWindow) override
    {
        OvAreaStandInWindow* p = Window(pWindow);
        return p ? p->m_pCurrentCamera : nullptr;
    }
    void SetCurrentCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera) override
    {
        if (OvAreaStandInWindow* p = Window(pWindow))
            OvAreaStandInWindow::SetField(p->m_pCurrentCamera, pCamera);
    }
    void SetActiveCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera) override
    {
        if (OvAreaStandInWindow* p = Window(pWindow))
            OvAreaStandInWindow::SetField(p->m_pActiveCamera, pCamera);
    }
    void SetFaceIndex(OvWindowDisplayLists* pWindow, int32_t iFace) override
    {
        if (OvAreaStandInWindow* p = Window(pWindow))
            p->m_iFaceIndex = iFace;
    }
    void SetOwner(OvWindowDisplayLists* pWindow, OvNodeBase* pOwner) override
    {
        if (OvAreaStandInWindow* p = Window(pWindow))
            p->m_pOwner = pOwner;
    }
    void SetLinkedWindow(OvWindowDisplayLists* pWindow, void* pLinked) override
    {
        if (OvAreaStandInWindow* p = Window(pWindow))
            p->m_pLinkedWindow = pLinked;
    }
    void CopyClearColour(OvWindowDisplayLists* pTo, OvWindowDisplayLists* pFrom) override
    {
        OvAreaStandInWindow* pT = Window(pTo);
        OvAreaStandInWindow* pF = Window(pFrom);
        if (!pT || !pF)
            return;
        pT->m_uiClearColour = pF->m_uiClearColour;
        for (int i = 0; i < 4; ++i)
            pT->m_afClearColour[i] = pF->m_afClearColour[i];
    }
    const OvPtrArray* GetOwnSceneList(OvWindowDisplayLists* pWindow) override
    {
        OvAreaStandInWindow* p = Window(pWindow);
        return p ? &p->m_OwnScenes : nullptr;
    }
    void SetSceneRootList(OvWindowDisplayLists* pWindow, const OvPtrArray* pList) override
    {
        if (OvAreaStandInWindow* p = Window(pWindow))
            p->m_pSceneRoots = pList;
    }
    void SetRenderTarget(OvWindowDisplayLists* pWindow, OvNodeBase* pTarget) override
    {
        if (OvAreaStandInWindow* p = Window(pWindow))
            OvAreaStandInWindow::SetField(p->m_pRenderTarget, pTarget);
    }
    void SetClearColour(OvWindowDisplayLists* pWindow, OvRGBA colour) override
    {
        OvAreaStandInWindow* p = Window(pWindow);
        if (!p)
            return;
        p->m_uiClearColour = colour.GetWord();
        const uint8_t aucBytes[4] = {colour.r, colour.g, colour.b, colour.a};
        for (int i = 0; i < 4; ++i)
            p->m_afClearColour[i] = float(aucBytes[i]) / 255.0f;
    }
    void SetFog(OvWindowDisplayLists* pWindow, const OvFogBlock& fog, const OvScatterBlock* pScatter) override
    {
        OvAreaStandInWindow* p = Window(pWindow);
        if (!p)
            return;
        p->m_Fog = fog;
        if (pScatter)
            p->m_Scatter = *pScatter;
    }
    void SetAutomaticAspect(OvWindowDisplayLists* pWindow, bool bOn) override
    {
        if (OvAreaStandInWindow* p = Window(pWindow))
            p->m_bAutomaticAspect = bOn;
    }
};

OvAreaWindowServicesStandIn g_BuiltInWindowServices;
OvAreaWindowServices* g_pWindowServices = nullptr;
}  // namespace

OvAreaWindowServices* OvGetAreaWindowServices()
{
    return g_pWindowServices ? g_pWindowServices : &g_BuiltInWindowServices;
}

void OvSetAreaWindowServices(OvAreaWindowServices* pServices)
{
    g_pWindowServices = pServices;
}

OvAreaStandInWindow::OvAreaStandInWindow()
{
    GrowArrayInit(&m_OwnScenes);
}

OvAreaStandInWindow::~OvAreaStandInWindow()
{
    for (OvNodeBase** ppField : {&m_pActiveCamera, &m_pCurrentCamera, &m_pRenderTarget})
        SetField(*ppField, nullptr);
    GrowArrayFree(&m_OwnScenes);
}

void OvAreaStandInWindow::SetField(OvNodeBase*& rpField, OvNodeBase* pNode)
{
    if (rpField == pNode)
        return;
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}

void OvAreaStandInWindow::ReleaseRenderTarget()
{
    SetField(m_pRenderTarget, nullptr);
}

void OvAreaStandInWindow::ClearActiveCamera()
{
    SetField(m_pActiveCamera, nullptr);
}
