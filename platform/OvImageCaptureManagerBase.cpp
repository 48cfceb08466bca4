/*
 * Keeps a list of image devices and drives them through their virtual methods. AddDevice puts a
 * device in the list, Update spaces out the Capture calls with a countdown in seconds, and
 * DebugRender has the devices draw their textures. Drawing leaves through one function object
 * shared by the whole process, so this layer needs no link to the code that does the drawing.
 */
#include "platform/OvImageCaptureManagerBase.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"

OV_RTTI OvImageCaptureManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvImageCaptureManagerBase", &OvManagerBase::s_Rtti,
                                          OvMakeClassId("OCMB"), 0, 216, nullptr, nullptr);

namespace
{
OvTextured2DDrawer g_Textured2DDrawer;
}  // namespace

void OvSetTextured2DDrawer(OvTextured2DDrawer drawer)
{
    g_Textured2DDrawer = std::move(drawer);
}

void OvDrawTextured2D(OvNodeBase* pTexture, float fX, float fY, float fWidth, float fHeight, uint32_t uiColour)
{
    if (g_Textured2DDrawer)
        g_Textured2DDrawer(pTexture, fX, fY, fWidth, fHeight, uiColour);
}

// --- OvImageCaptureDeviceBase ----------------------------------------------------------------

OvImageCaptureDeviceBase::~OvImageCaptureDeviceBase()
{
    SetTexture(nullptr);
}

void OvImageCaptureDeviceBase::SetTexture(OvNodeBase* pTexture)
{
    if (pTexture == m_pTexture)
        return;
    // The new reference is taken before the old one is given up, and the member already holds the
    // new pointer when Release runs, so it never names a texture the device has let go.
    if (pTexture)
        pTexture->AddRef();
    OvNodeBase* pOld = m_pTexture;
    m_pTexture = pTexture;
    OvNodeBase::Release(pOld);
}

void OvImageCaptureDeviceBase::Draw()
{
    if (m_pTexture)
        OvDrawTextured2D(m_pTexture, 0.0f, 0.0f, 200.0f, 200.0f, 0xFFFFFFFFu);
}

// --- OvImageCaptureManagerBase ----------------------------------------------------------------

OvImageCaptureManagerBase::OvImageCaptureManagerBase()
{
    GrowArrayInit(&m_Devices);
    m_iPriority = OV_IMAGE_CAPTURE_MANAGER_PRIORITY;
}

OvImageCaptureManagerBase::~OvImageCaptureManagerBase()
{
    // After DeleteRuntimeData the list is empty and this does nothing. Otherwise the devices are
    // deleted without Close, and their own destructor gives up the texture.
    for (uint32_t i = 0; i < m_Devices.GetCount(); ++i)
        delete GetDevice(i);
    GrowArrayFree(&m_Devices);
}

void OvImageCaptureManagerBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived object answers GetRtti with its own record, so a call passed up from it leaves
    // these icons alone.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvCameraNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvCameraNode.bmp";
}

void OvImageCaptureManagerBase::AddDevice(OvImageCaptureDeviceBase* pDevice)
{
    if (!pDevice)
        return;
    // Taken before the append, so the number equals the device's place in the list: 0 for the
    // first, 1 for the second.
    pDevice->m_iId = int32_t(m_Devices.GetCount());
    pDevice->Open();
    m_Devices.Append(static_cast<void*>(pDevice));
}

void OvImageCaptureManagerBase::DeleteRuntimeData()
{
    for (uint32_t i = 0; i < m_Devices.GetCount(); ++i)
    {
        OvImageCaptureDeviceBase* pDevice = GetDevice(i);
        pDevice->Close();
        delete pDevice;
    }
    GrowArrayFree(&m_Devices);
}

void OvImageCaptureManagerBase::DebugRender()
{
    for (uint32_t i = 0; i < m_Devices.GetCount(); ++i)
        GetDevice(i)->Draw();
}

void OvImageCaptureManagerBase::Update()
{
    const OvApplicationInterface* pApp = OvGetApplication();
    // The countdown starts at 0, so the first call captures at once. With 0.020 s frames it then
    // runs 0.033, 0.013, -0.007, and every second frame captures. Without an application it stands
    // still.
    m_fCountdown -= pApp ? pApp->GetFrameTime() : 0.0f;
    if (m_fCountdown > 0.0f)
        return;
    for (uint32_t i = 0; i < m_Devices.GetCount(); ++i)
        GetDevice(i)->Capture();
    m_fCountdown = m_fCapturePeriod;
}
