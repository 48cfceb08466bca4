// The script services' window slot: scripts sit below the window manager's
// folder, so this folder, which sees both, answers it with the window manager
// of the moment. Installed before main; the slot is left alone when something
// else already fills it. Thread: main thread (the calls). Errors: none; without
// a window manager, or for a node that is no camera, the call does nothing.
#include "core/OV_RTTI.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/OvScriptGameServices.h"
#include "world/OvSgCameraNode.h"

namespace
{
class ScriptWindowLink : public OvScriptWindows
{
public:
    ScriptWindowLink()
    {
        OvScriptGameServices& rServices = OvGetScriptGameServices();
        if (!rServices.m_pWindows)
            rServices.m_pWindows = this;
    }
    ~ScriptWindowLink() override
    {
        OvScriptGameServices& rServices = OvGetScriptGameServices();
        if (rServices.m_pWindows == this)
            rServices.m_pWindows = nullptr;
    }
    void QueuePlayerViewCamera(OvSgNode* pCamera) override
    {
        OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        if (pWindows && pCamera && pCamera->IsKindOf(&OvSgCameraNode::s_Rtti))
            pWindows->QueuePlayerViewCamera(static_cast<OvSgCameraNode*>(pCamera));
    }
};

const ScriptWindowLink g_ScriptWindowLink;
}  // namespace
