/*
 * Creates the gadget manager's class record and builds, holds and releases its two built-in
 * definitions. CreateRuntimeData runs Init, which stores the grid and then the controller.
 * DeleteRuntimeData and the destructor both clear the same two fields, so whichever runs second
 * finds them null.
 */
#include "render/debug/OvGadgetManager.h"

#include "core/OV_RTTI.h"
#include "render/debug/OvGadgetNodes.h"

OV_RTTI OvGadgetManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvGadgetManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OGTM"), 0, sizeof(OvGadgetManager), &OvGadgetManager::s_pInstance,
                                &OvNewObject<OvGadgetManager>);
OvNodeBase* OvGadgetManager::s_pInstance = nullptr;

namespace
{
// Takes over a reference the caller has already added; it adds none itself. The field changes
// before the old object is released, so code run by that release finds the new value there. On the
// first Init the old value is null.
template <class T>
void Hold(T*& rpField, T* pNew)
{
    T* pOld = rpField;
    rpField = pNew;
    OvNodeBase::Release(pOld);
}
}  // namespace

OvGadgetManager* OvGadgetManager::Get()
{
    return dynamic_cast<OvGadgetManager*>(s_pInstance);
}

OvGadgetManager::OvGadgetManager()
{
    SetName("OvGadgetManager");
}

OvGadgetManager::~OvGadgetManager()
{
    Hold<OvDefGridNode>(m_pGrid, nullptr);
    Hold<OvDefControllerNode>(m_pController, nullptr);
}

void OvGadgetManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcCategory = "Utils";
    s_Rtti.m_iClassFlagA = 0;
}

void OvGadgetManager::DeleteRuntimeData()
{
    Hold<OvDefGridNode>(m_pGrid, nullptr);
    Hold<OvDefControllerNode>(m_pController, nullptr);
    OvManagerBase::DeleteRuntimeData();
}

int OvGadgetManager::Init()
{
    auto* pGrid = new OvDefGridNode;
    pGrid->AddRef();
    Hold(m_pGrid, pGrid);
    pGrid->CreateRuntimeData();
    pGrid->SetName("GadTools_Grid");
    pGrid->m_uiBaseFlags &= ~Bnf_Enabled;
    AppendDefNode(pGrid);

    auto* pController = new OvDefControllerNode;
    pController->AddRef();
    Hold(m_pController, pController);
    pController->CreateRuntimeData();
    pController->SetName("GadTools_Controller");
    AppendDefNode(pController);
    return 1;
}
