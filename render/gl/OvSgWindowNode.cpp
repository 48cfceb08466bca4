#include "render/gl/OvSgWindowNode.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "render/gl/OvWindowManagerBase.h"
#include "world/OvSgCameraNode.h"

OV_RTTI OvSgWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgWindowNode", &OvSgNode::s_Rtti, OvMakeClassId("OWIN"), 0,
                               sizeof(OvSgWindowNode), &OvWindowManagerBase::s_pInstance,
                               &OvNewObject<OvSgWindowNode>);

OvSgWindowNode::OvSgWindowNode() = default;

OvSgWindowNode::~OvSgWindowNode() = default;

void OvSgWindowNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvWindowNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iBit = -1) {
        OvAttributeType type;
        InitAttributeType(type, uiKind, 0, 0x7FFFFFFFu);
        return pRoot->AddAttribute(pcName, type, pField, 1, iBit, 0xFFFFFFFFu, nullptr);
    };
    auto flag = [&](const char* pcName, int32_t iBit) { declare(pcName, ATTR_KIND_FLAG_BIT, &m_uiFlags, iBit); };
    auto ranged = [&](const char* pcName, float* pfField) {
        if (OvAttribute* pAttr = declare(pcName, ATTR_TYPE_F32, pfField))
        {
            const float fMin = 0.0f;
            const float fMax = 10.0f;
            std::memcpy(&pAttr->m_Type.m_Min, &fMin, sizeof(float));
            std::memcpy(&pAttr->m_Type.m_Max, &fMax, sizeof(float));
            pAttr->m_Type.m_fStep = 0.01f;
            pAttr->m_Type.m_fCoarseStep = 0.1f;
        }
    };
    declare("ClearColour", ATTR_TYPE_FRGBA, &ClearColour);
    flag("ClearColourRGBA", 0);
    flag("ClearDepth", 1);
    flag("ClearStencil", 2);
    flag("AllowOvRosDebugCamera", 13);
    flag("AllowOvRosDebug", 12);
    declare("Render Target", ATTR_KIND_GROUP_HEADER, nullptr);
    flag("ReflectorRender", 7);
    flag("RenderTargetRender", 8);
    flag("CubeEnvRender", 9);
    flag("NormalRender", 10);
    declare("m_uiFlags", ATTR_TYPE_U32, &m_uiFlags);
    declare("Camera", ATTR_KIND_GROUP_HEADER, nullptr);
    declare("Active_Camera", ATTR_TYPE_NODE_POINTER, &Active_Camera);
    flag("PlayerView", 18);
    declare("HDR", ATTR_KIND_GROUP_HEADER, nullptr);
    ranged("Exposure", &Exposure);
    ranged("HD_Range", &HD_Range);
}
