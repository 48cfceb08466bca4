#include "anim/OvSgAnimStreamNode.h"

#include <algorithm>

#include "anim/OvAnimationManager.h"
#include "core/OV_RTTI.h"

OV_RTTI OvSgAnimStreamNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAnimStreamNode", &OvSgNode::s_Rtti, OvMakeClassId("OASN"),
                                   0, 240, &OvAnimationManager::s_pInstance,
                                   &OvNewObject<OvSgAnimStreamNode>);

void OvSgAnimStreamNode::RewindStopped()
{
    m_uiFlags &= ~OV_STREAM_PLAYING;
    LocalTime = 0.0f;
    if (GetDefinition())
        std::fill(m_KeyIndices.begin(), m_KeyIndices.end(), uint16_t(0));
}
