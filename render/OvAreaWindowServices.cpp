/*
 * Serves window requests from areas when no other services are installed, by reading and writing
 * plain fields of a built-in window class. Each call first casts the window it is given; a failed
 * cast makes setters do nothing and getters answer null. Cameras and render targets go through one
 * counted setter, which the window's destructor also uses to let them go. The owner, the linked
 * window and the scene-root list are stored uncounted, so whoever sets them must keep them valid.
 */
#include "render/OvAreaWindowServices.h"

namespace
{
// The built-in services, over OvBuiltInAreaWindow, where no window manager is.
class OvBuiltInAreaWindowServices : public OvAreaWindowServices
{
public:
    // A null window also comes out as null, so the callers' single test covers both cases.
    static OvBuiltInAreaWindow* Window(OvWindowDisplayLists* pWindow)
    {
        return dynamic_cast<OvBuiltInAreaWindow*>(pWindow);
    }

    OvWindowDisplayLists* CreateWindowNode() override
    {
        auto* pWindow = new OvBuiltInAreaWindow;
        // This is the reference handed to the caller, who has to release it to destroy the window.
        pWindow->AddRef();
        return pWindow;
    }
    OvNodeBase* GetCurrentCamera(OvWindowDisplayLists* pWindow) override
    {
        OvBuiltInAreaWindow* p = Window(pWindow);
        return p ? p->m_pCurrentCamera : nullptr;
    }
    void SetCurrentCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera) override
    {
        if (OvBuiltInAreaWindow* p = Window(pWindow))
            OvBuiltInAreaWindow::SetField(p->m_pCurrentCamera, pCamera);
    }
    void SetActiveCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera) override
    {
        if (OvBuiltInAreaWindow* p = Window(pWindow))
            OvBuiltInAreaWindow::SetField(p->m_pActiveCamera, pCamera);
    }
    void SetFaceIndex(OvWindowDisplayLists* pWindow, int32_t iFace) override
    {
        if (OvBuiltInAreaWindow* p = Window(pWindow))
            p->m_iFaceIndex = iFace;
    }
    void SetOwner(OvWindowDisplayLists* pWindow, OvNodeBase* pOwner) override
    {
        // Not counted: the owner holds the window, and a counted pointer back would form a cycle
        // that keeps both alive.
        if (OvBuiltInAreaWindow* p = Window(pWindow))
            p->m_pOwner = pOwner;
    }
    void SetLinkedWindow(OvWindowDisplayLists* pWindow, void* pLinked) override
    {
        if (OvBuiltInAreaWindow* p = Window(pWindow))
            p->m_pLinkedWindow = pLinked;
    }
    void CopyClearColour(OvWindowDisplayLists* pTo, OvWindowDisplayLists* pFrom) override
    {
        OvBuiltInAreaWindow* pT = Window(pTo);
        OvBuiltInAreaWindow* pF = Window(pFrom);
        // Both windows must be of the built-in class; otherwise the target keeps its colour
        // unchanged.
        if (!pT || !pF)
            return;
        pT->m_uiClearColour = pF->m_uiClearColour;
        for (int i = 0; i < 4; ++i)
            pT->m_afClearColour[i] = pF->m_afClearColour[i];
    }
    const OvPtrArray* GetOwnSceneList(OvWindowDisplayLists* pWindow) override
    {
        OvBuiltInAreaWindow* p = Window(pWindow);
        // Points into the window itself, so the list is valid only as long as the window lives.
        return p ? &p->m_OwnScenes : nullptr;
    }
    void SetSceneRootList(OvWindowDisplayLists* pWindow, const OvPtrArray* pList) override
    {
        if (OvBuiltInAreaWindow* p = Window(pWindow))
            p->m_pSceneRoots = pList;
    }
    void SetRenderTarget(OvWindowDisplayLists* pWindow, OvNodeBase* pTarget) override
    {
        if (OvBuiltInAreaWindow* p = Window(pWindow))
            OvBuiltInAreaWindow::SetField(p->m_pRenderTarget, pTarget);
    }
    void SetClearColour(OvWindowDisplayLists* pWindow, OvRGBA colour) override
    {
        OvBuiltInAreaWindow* p = Window(pWindow);
        if (!p)
            return;
        // The packed word and the floats describe the same colour and must change together, as
        // CopyClearColour also keeps them.
        p->m_uiClearColour = colour.GetWord();
        // The floats are in r, g, b, a order whatever the word's layout. Byte 255 becomes 1.0 and
        // byte 128 about 0.502.
        const uint8_t aucBytes[4] = {colour.r, colour.g, colour.b, colour.a};
        for (int i = 0; i < 4; ++i)
            p->m_afClearColour[i] = float(aucBytes[i]) / 255.0f;
    }
    void SetFog(OvWindowDisplayLists* pWindow, const OvFogBlock& fog, const OvScatterBlock* pScatter) override
    {
        OvBuiltInAreaWindow* p = Window(pWindow);
        if (!p)
            return;
        p->m_Fog = fog;
        // Without a scattering block the window keeps the one it had; only the fog is replaced.
        if (pScatter)
            p->m_Scatter = *pScatter;
    }
    void SetAutomaticAspect(OvWindowDisplayLists* pWindow, bool bOn) override
    {
        if (OvBuiltInAreaWindow* p = Window(pWindow))
            p->m_bAutomaticAspect = bOn;
    }
};

OvBuiltInAreaWindowServices g_BuiltInWindowServices;
OvAreaWindowServices* g_pWindowServices = nullptr;
}  // namespace

OvAreaWindowServices* OvGetAreaWindowServices()
{
    // Never null, so callers can use the result untested; installing null returns to the built-in
    // services.
    return g_pWindowServices ? g_pWindowServices : &g_BuiltInWindowServices;
}

void OvSetAreaWindowServices(OvAreaWindowServices* pServices)
{
    g_pWindowServices = pServices;
}

OvBuiltInAreaWindow::OvBuiltInAreaWindow()
{
    GrowArrayInit(&m_OwnScenes);
}

OvBuiltInAreaWindow::~OvBuiltInAreaWindow()
{
    // Exactly the counted fields are released here. The owner, linked window and scene roots hold
    // no reference, and releasing them would upset someone else's count.
    for (OvNodeBase** ppField : {&m_pActiveCamera, &m_pCurrentCamera, &m_pRenderTarget})
        SetField(*ppField, nullptr);
    GrowArrayFree(&m_OwnScenes);
}

void OvBuiltInAreaWindow::SetField(OvNodeBase*& rpField, OvNodeBase* pNode)
{
    // Setting the same node again leaves its count alone.
    if (rpField == pNode)
        return;
    if (pNode)
        pNode->AddRef();
    // The field already holds the new node when the old one is released, so code run by that
    // release cannot find a dying node in it.
    OvNodeBase* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}

void OvBuiltInAreaWindow::ReleaseRenderTarget()
{
    SetField(m_pRenderTarget, nullptr);
}

void OvBuiltInAreaWindow::ClearActiveCamera()
{
    SetField(m_pActiveCamera, nullptr);
}
