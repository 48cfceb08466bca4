/*
 * Holds the lighting state that the renderer shares: the default point light, the sun, the focus
 * point and the list of light-sample volumes. During static initialisation it installs a light
 * selector, a volume sampler and a focus sink, which look up the current manager on each call and
 * do nothing useful without one. CreateRuntimeData builds the default light, and
 * ReleaseDefaultLight undoes it on rebuild, shutdown and destruction. Changes to the volume list
 * and sampling searches through it take m_PlsVolumeLock.
 */
#include "render/light/OvLightManager.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "render/OvEntityStandIns.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvDefPlsVolumeNode.h"
#include "render/light/OvLightTemplateNodes.h"
#include "render/light/OvResPlsVolume.h"
#include "render/light/OvSgLightNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvDefFileNode.h"
#include "world/OvWorldRecords.h"

OvNodeBase* OvLightManager::s_pInstance = nullptr;
OV_RTTI OvLightManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvLightManager", &OvManagerBase::s_Rtti,
                               OvMakeClassId("OLIM"), 0, 5200, &OvLightManager::s_pInstance,
                               &OvNewObject<OvLightManager>);

namespace
{
// The hook is installed before a manager need exist, so a call without one leaves the entity's
// lights as they are.
void SelectWithManager(OvSgEntityNode* pEntity, uint32_t uiBank)
{
    if (OvLightManager* pManager = OvLightManager::Get())
        SelectEntityLights(*pManager, pEntity, uiBank);
}

// The entity renderer chooses lights through this library once it is loaded.
const bool g_bSelectorInstalled = (OvSetEntityLightSelector(&SelectWithManager), true);
// ... and samples the light-sample volumes through it.
const bool g_bSamplerInstalled = (OvSetLightSampleVolumeSampler(&OvLightManager::SampleCurrentPlsVolumes), true);

// The render context's focus goes to the light manager of the moment.
class FocusToLightManager : public OvRenderFocusSink
{
public:
    void SetFocus(OvNodeBase* pNode, uint32_t uiFrame, const OvVector3& point) override
    {
        if (OvLightManager* pManager = OvLightManager::Get())
            pManager->SetFocus(pNode, uiFrame, OvVector4(point.x, point.y, point.z, 1.0f));
    }
};
// Has static storage because the render context keeps its address rather than a copy.
FocusToLightManager g_FocusSink;
const bool g_bFocusSinkInstalled = (OvGetRenderContext().m_pFocusSink = &g_FocusSink, true);
}  // namespace

// The index is not checked here, so it must lie within the stack's slots. A slot holding a node of
// another class gives null.
OvSgLightNode* OvLightStack::At(uint32_t i) const
{
    return dynamic_cast<OvSgLightNode*>(m_ppSlots[i]);
}

// Returns false and drops the light when the stack is full. The count is advanced through a
// pointer, so other views of the same stack see the new entry; no reference is taken on the light.
bool OvLightStack::Push(OvNodeBase* pLight)
{
    if (*m_puiEnd >= OV_LIGHT_STACK_SIZE)
        return false;
    m_ppSlots[(*m_puiEnd)++] = pLight;
    return true;
}

OvLightManager* OvLightManager::Get()
{
    // Gives null both before a manager exists and when the instance is of an unrelated class, so
    // callers test the result.
    return dynamic_cast<OvLightManager*>(s_pInstance);
}

OvLightManager::OvLightManager()
{
    SetName("OvLightManager");
    m_iPriority = -899;
    // Images bind the light classes through the manager that lists them.
    AddClass(&OvDefLightNode::s_Rtti);
    AddClass(&OvDefLightHeader::s_Rtti);
    AddClass(&OvSgLightNode::s_Rtti);
    AddClass(&OvDefPlsVolumeNode::s_Rtti);
    AddClass(&OvDefPlsVolumeHeader::s_Rtti);
    AddClass(&OvResPlsVolume::s_Rtti);
    AddClass(&OvDefLightTemplateHeader::s_Rtti);
    AddClass(&OvDefLightTemplateNode::s_Rtti);
    AddClass(&OvSgLightTemplateNode::s_Rtti);
    GrowArrayInit(&PlsVolumeList);
}

OvLightManager::~OvLightManager()
{
    GrowArrayFree(&PlsVolumeList);
    ReleaseDefaultLight();
}

// The returned object is a view: it points at the shared slots, count and base, so copying it does
// not copy the lights. This one covers the local arrays, GetMoodLightStack the global ones.
OvLightStack OvLightManager::GetRuntimeLightStack()
{
    OvLightStacks& lights = OvGetLightStacks();
    return OvLightStack{lights.m_apLocal, &lights.m_uiLocalCount, &OvGetLightListBases().m_uiLocalBase};
}

OvLightStack OvLightManager::GetMoodLightStack()
{
    OvLightStacks& lights = OvGetLightStacks();
    return OvLightStack{lights.m_apGlobal, &lights.m_uiGlobalCount, &OvGetLightListBases().m_uiGlobalBase};
}

void OvLightManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_LIGHT_ICON;
    s_Rtti.m_pcIcon2 = OV_LIGHT_ICON;
    s_Rtti.m_pcCategory = "Gfx";
    // The class icon and category above are set even without a root. The attributes are added only
    // for this exact class, so an object of a derived class gets none from here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeType type = MakeAttributeType(0x10005u);
    pRoot->AddAttribute("m_uiMaxDynamicVertexLightsPerEntity", type, &m_uiMaxDynamicVertexLightsPerEntity);
    pRoot->AddAttribute("m_uiMaxDynamicPixelLightsPerEntity", type, &m_uiMaxDynamicPixelLightsPerEntity);
    pRoot->AddAttribute("m_uiAllowRayCasting", type, &m_uiAllowRayCasting);
    pRoot->AddAttribute("m_uiEnableSphericalHarmonics", type, &m_uiEnableSphericalHarmonics);
}

// Adds no reference for the caller; one that keeps the definition must take its own, as
// CreateRuntimeData does.
OvDefLightNode* OvLightManager::CreateLightDef()
{
    auto* pDef = new OvDefLightNode;
    pDef->CreateRuntimeData();
    AddDefNode(pDef);
    return pDef;
}

int OvLightManager::CreateRuntimeData()
{
    OvDefLightNode* pDef = CreateLightDef();
    // The manager's own reference, given back in ReleaseDefaultLight. That call follows next so
    // that a repeated CreateRuntimeData replaces the earlier default light instead of leaking it.
    pDef->AddRef();
    ReleaseDefaultLight();
    DefaultLightDef = pDef;
    // The type field is cleared before the new type is ORed in, since OR alone would mix the two:
    // 2 and 1 would become 3. Other flags set by the constructor stay.
    pDef->m_uiLightFlags = (pDef->m_uiLightFlags & ~OV_LIGHT_TYPE_MASK) | LightType_Point | OV_LIGHT_ALLOW_RUNTIME_AREA |
                           OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_BIT13 | OV_LIGHT_BIT14;
    pDef->m_fRadius = 1000000.0f;
    pDef->m_Colour = OvVector4(1.0f, 1.0f, 1.0f, 1.0f);
    pDef->SetName("OvDefaultPointLight");
    // The radius, colour and flags must be set before this, because the instance takes its colour
    // and size from the definition. The reference that CreateInstance returns is kept in
    // DefaultLight.
    DefaultLight = dynamic_cast<OvSgLightNode*>(pDef->CreateInstance(0, nullptr, nullptr, 0));
    const OvApp* pApp = OvGetApp();
    // Evaluates to 1 only when an application exists and is in viewer mode. Otherwise
    // DefaultLightOff keeps its present value.
    m_bViewerOrTool = pApp && pApp->m_bViewerMode ? 1 : 0;
    if (m_bViewerOrTool)
        DefaultLightOff = 0;
    return 1;
}

// May run more than once: the first call clears both pointers, so a later one has nothing left to
// detach.
void OvLightManager::ReleaseDefaultLight()
{
    if (DefaultLightDef && DefaultLight)
    {
        // The link is cut on both sides while both objects are alive, so neither is left pointing
        // at the other after the releases below.
        DefaultLightDef->RemoveInstance(DefaultLight);
        DefaultLight->SetDefinition(nullptr);
    }
    // If the default light is also the sun, the sun pointer and the scattering record are cleared
    // before the light can be destroyed.
    ForgetLight(DefaultLight);
    OvSgLightNode* pLight = DefaultLight;
    OvDefLightNode* pDef = DefaultLightDef;
    // The members are cleared before the releases, so code that runs during destruction finds no
    // default light rather than one being torn down.
    DefaultLight = nullptr;
    DefaultLightDef = nullptr;
    OvNodeBase::Release(pLight);
    OvNodeBase::Release(pDef);
}

void OvLightManager::DeleteRuntimeData()
{
    ReleaseDefaultLight();
    OvManagerBase::DeleteRuntimeData();
}

void OvLightManager::SetFocus(OvNodeBase* pNode, uint32_t uiFrame, const OvVector4& point)
{
    FocusNode = pNode;
    FocusFrame = uiFrame;
    FocusPoint = point;
}

void OvLightManager::SetSunLight(OvSgLightNode* pLight)
{
    SunLight = pLight;
    // The entity renderer's scattering reads the sun through its own record.
    OvGetEntityLightingStandIn().m_pScatteringLight = pLight;
}

// Compares addresses only and goes through SetSunLight, so the renderer's scattering record is
// cleared along with SunLight. A light other than the sun changes nothing.
void OvLightManager::ForgetLight(const OvSgLightNode* pLight)
{
    if (SunLight == pLight)
        SetSunLight(nullptr);
}

// There is no check for duplicates, and RemovePlsVolume takes out one entry per call, so a volume
// should be added once.
void OvLightManager::AddPlsVolume(OvDefPlsVolumeNode* pVolume)
{
    if (!pVolume)
        return;
    OvSpinLockGuard guard(m_PlsVolumeLock);
    // The void pointer is made from an OvDefPlsVolumeNode pointer, which is what lets GetPlsVolume
    // cast it straight back.
    PlsVolumeList.Append(static_cast<void*>(pVolume));
}

void OvLightManager::RemovePlsVolume(const OvDefPlsVolumeNode* pVolume)
{
    OvSpinLockGuard guard(m_PlsVolumeLock);
    const uint32_t uiCount = PlsVolumeList.GetCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        if (PlsVolumeList.m_ppItems[i] != pVolume)
            continue;
        // Fills the gap with the last entry instead of shifting: removing B from A, B, C, D leaves
        // A, D, C. The order can therefore change, and with it which of two overlapping volumes
        // SamplePlsVolumes tries first.
        PlsVolumeList.m_ppItems[i] = PlsVolumeList.m_ppItems[uiCount - 1];
        PlsVolumeList.m_ppItems[uiCount - 1] = nullptr;
        PlsVolumeList.m_uiCount = uiCount - 1;
        return;
    }
}

// Takes no lock itself; SamplePlsVolumes calls it with the list lock held.
OvDefPlsVolumeNode* OvLightManager::GetPlsVolume(uint32_t i) const
{
    return static_cast<OvDefPlsVolumeNode*>(PlsVolumeList.Get(i));
}

// Switches the volumes defined by one file on or off; a node that is not a file is ignored. Only
// the base flag changes, so the volumes stay listed and sampling skips the disabled ones.
void OvLightManager::SetPlsVolumesEnabled(OvNodeBase* pNode, int32_t bEnable)
{
    auto* pFile = dynamic_cast<OvDefFileNode*>(pNode);
    if (!pFile)
        return;
    OvCollectedNodes volumes;
    pFile->CollectDefinitionsByClassId(&volumes, OvDefPlsVolumeNode::s_Rtti.GetClassId());
    for (uint32_t i = 0; i < volumes.m_uiCount; ++i)
    {
        OvNodeBase* pVolume = volumes.Get(i);
        if (!pVolume)
            continue;
        // Only bit 0 counts: 1 and -1 enable, while 0 and 2 disable.
        if (bEnable & 1)
            pVolume->m_uiBaseFlags |= Bnf_Enabled;
        else
            pVolume->m_uiBaseFlags &= ~Bnf_Enabled;
    }
    volumes.Empty();
}

int OvLightManager::SamplePlsVolumes(const OvVector3& point, LightSampleBlock& rOut)
{
    // Held for the whole search, so a volume being destroyed on another thread waits in
    // RemovePlsVolume until sampling has finished with it.
    OvSpinLockGuard guard(m_PlsVolumeLock);
    for (uint32_t i = 0; i < PlsVolumeList.GetCount(); ++i)
    {
        const OvDefPlsVolumeNode* pVolume = GetPlsVolume(i);
        // The first enabled volume with data at the point wins, and overlapping volumes are not
        // blended. A volume with an empty cell there returns 0, so the search goes on to the next.
        if (pVolume && (pVolume->m_uiBaseFlags & Bnf_Enabled) && SamplePlsVolume(pVolume, point, rOut) == 1)
            return 1;
    }
    return 0;
}

// The static entry point given to the entity renderer; having no manager gives the same 0 as
// finding no volume at the point.
int OvLightManager::SampleCurrentPlsVolumes(const OvVector3& point, LightSampleBlock& rOut)
{
    OvLightManager* pManager = Get();
    return pManager ? pManager->SamplePlsVolumes(point, rOut) : 0;
}
