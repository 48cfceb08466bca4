// The output window: an empty framed window with its line store.
#include "tools/overlay/OvRosSgOutputWindowNode.h"

#include "core/OV_RTTI.h"
#include "tools/overlay/OvROSManager.h"

OV_RTTI OvRosSgOutputWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvRosSgOutputWindowNode", &OvRosSgWindowNode::s_Rtti,
                                        OvMakeClassId("OROU"), 0, sizeof(OvRosSgOutputWindowNode),
                                        &OvROSManager::s_pInstance, &OvNewObject<OvRosSgOutputWindowNode>);

OvRosSgOutputWindowNode::~OvRosSgOutputWindowNode()
{
    // Last line first.
    for (uint32_t i = OV_ROS_OUTPUT_LINES; i-- > 0;)
        m_aLines[i].Release();
}

void OvRosSgOutputWindowNode::DrawContents()
{
    DrawBackground(1);
    DrawFrame(1);
}
