#include "render/OvRenderSceneClasses.h"

#include "core/OV_RTTI.h"
#include "core/OvSgTransformNodeRecord.h"
#include "render/OvEntityManager.h"
#include "render/OvPVSManager.h"

namespace
{
OvNodeBase** EntitySlot()
{
    return &OvEntityManager::s_pInstance;
}
OvNodeBase** PvsSlot()
{
    return &OvPVSManager::s_pInstance;
}
}  // namespace

OV_RTTI OvDefLocatorHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefLocatorHeader", &OvChunkHeaderBase::s_Rtti,
                                   OvMakeClassId("OODH"), 0, OV_PLACED_HEADER_STORED_SIZE, EntitySlot(),
                                   &OvNewObject<OvDefLocatorHeader>);
OV_RTTI OvDefLocatorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefLocatorNode", &OvDefTransformNode::s_Rtti,
                                 OvMakeClassId("OODN"), 0, OV_PLACED_DEF_STORED_SIZE, EntitySlot(),
                                 &OvNewObject<OvDefLocatorNode>);
// Not stored in images; the size is the transform instance's.
OV_RTTI OvSgLocatorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgLocatorNode", &OvSgTransformNode::s_Rtti,
                                OvMakeClassId("OOIN"), 0, OV_SG_TRANSFORM_NODE_STORED_SIZE,
                                EntitySlot(), &OvNewObject<OvSgLocatorNode>);
OV_RTTI OvDefInstanceHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefInstanceHeader", &OvChunkHeaderBase::s_Rtti,
                                    OvMakeClassId("OIDH"), 0, OV_PLACED_HEADER_STORED_SIZE, EntitySlot(),
                                    &OvNewObject<OvDefInstanceHeader>);
OV_RTTI OvDefInstanceNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefInstanceNode", &OvDefTransformNode::s_Rtti,
                                  OvMakeClassId("OIDN"), 0, OV_PLACED_DEF_STORED_SIZE, EntitySlot(),
                                  &OvNewObject<OvDefInstanceNode>);
OV_RTTI OvDefPvsHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefPvsHeader", &OvChunkHeaderBase::s_Rtti,
                               OvMakeClassId("OPVH"), 0, OV_PLACED_HEADER_STORED_SIZE, EntitySlot(),
                               &OvNewObject<OvDefPvsHeader>);
OV_RTTI OvDefPvsNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPvsNode", &OvDefTransformNode::s_Rtti, OvMakeClassId("OPVN"),
                             0, OV_PLACED_DEF_STORED_SIZE, EntitySlot(), &OvNewObject<OvDefPvsNode>);
OV_RTTI OvDefPvsVolumeHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefPvsVolumeHeader", &OvChunkHeaderBase::s_Rtti,
                                     OvMakeClassId("OVPH"), 0, OV_PVS_VOLUME_HEADER_STORED_SIZE, PvsSlot(),
                                     &OvNewObject<OvDefPvsVolumeHeader>);
OV_RTTI OvDefPvsVolumeNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPvsVolumeNode", &OvDefNode::s_Rtti,
                                   OvMakeClassId("OVPN"), 0, OV_PVS_VOLUME_DEF_STORED_SIZE, PvsSlot(),
                                   &OvNewObject<OvDefPvsVolumeNode>);
OV_RTTI OvResPvsVolume::s_Rtti(OV_CLASS_KIND_NODE, "OvResPvsVolume", &OvNodeBase::s_Rtti, OvMakeClassId("OVPR"), 0,
                               OV_PVS_VOLUME_RES_STORED_SIZE, PvsSlot(), &OvNewObject<OvResPvsVolume>);

namespace
{
template <class THeader>
void InitShellHeader(THeader* pHeader, uint32_t uiSize)
{
    pHeader->m_cClassId = THeader::s_Rtti.GetClassId();
    pHeader->m_uiVersion = 0;
    pHeader->m_uiObjectSize = uiSize;
}
}  // namespace

OvDefLocatorHeader::OvDefLocatorHeader()
{
    InitShellHeader(this, OV_PLACED_HEADER_STORED_SIZE);
}
OvDefInstanceHeader::OvDefInstanceHeader()
{
    InitShellHeader(this, OV_PLACED_HEADER_STORED_SIZE);
}
OvDefPvsHeader::OvDefPvsHeader()
{
    InitShellHeader(this, OV_PLACED_HEADER_STORED_SIZE);
}
OvDefPvsVolumeHeader::OvDefPvsVolumeHeader()
{
    InitShellHeader(this, OV_PVS_VOLUME_HEADER_STORED_SIZE);
}
