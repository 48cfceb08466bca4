/*
 * Carries a projector from its stored chunk to a scene instance. The registered record function
 * fills an OvDefProjectorHeader on load, CreateDefNode copies that header into a definition listed
 * by the projector manager, and CreateInstance places a scene node from the definition. Each stage
 * copies values, so a new stored setting has to be added to the record, ReadStoredSettings and
 * CreateDefNode alike.
 */
#include "render/light/OvDefProjectorNode.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvChunkHeaderRecord.h"
#include "render/light/OvDefProjectorHeaderRecord.h"
#include "render/light/OvProjectorManager.h"
#include "render/light/OvSgProjectorNode.h"
#include "runtime/OvDefImage.h"
#include "world/OvSgSceneNode.h"

OV_RTTI OvDefProjectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefProjectorNode", &OvDefEntityNode::s_Rtti,
                                   OvMakeClassId("OPDN"), 0, OV_DEF_PROJECTOR_HEADER_STORED_SIZE,
                                   &OvProjectorManager::s_pInstance, &OvNewObject<OvDefProjectorNode>);
OV_RTTI OvDefProjectorHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefProjectorHeader", &OvChunkHeaderBase::s_Rtti,
                                     OvMakeClassId("OPDH"), 0, OV_DEF_PROJECTOR_HEADER_STORED_SIZE,
                                     &OvProjectorManager::s_pInstance, &OvNewObject<OvDefProjectorHeader>);

namespace
{
const bool g_bProjectorHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefProjectorHeader::s_Rtti, &OvReadProjectorHeaderRecord), true);
}  // namespace

OvSgNode* OvDefProjectorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pProjector = new OvSgProjectorNode;
    Instantiate(pProjector, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pProjector, m_iAnimatorControlChannelIndex);
    // This reference passes to the caller, who must release it.
    pProjector->AddRef();
    return pProjector;
}

bool OvReadProjectorHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                 OvImageCheck& rCheck)
{
    // Hands the shared reader the expected stored size together with the member function that
    // unpacks the record.
    return OvReadSizedChunkRecord(pObject, block, uiOffset, rCheck, "projector chunk", OV_DEF_PROJECTOR_HEADER_STORED_SIZE,
                                  &OvDefProjectorHeader::ReadStoredSettings);
}

OvDefProjectorHeader::OvDefProjectorHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    // This is the chunk's stored size, 336 bytes, not the size of this C++ object.
    m_uiObjectSize = OV_DEF_PROJECTOR_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefProjectorNode::s_Rtti.GetClassId();
}

void OvDefProjectorHeader::ReadStoredSettings(const OvDefProjectorHeaderRecord& r)
{
    m_uiTransformFlags = r.m_uiTransformFlags;
    m_iAnimatorChannel = r.m_iAnimatorChannel;
    // Copies all 16 floats, 64 bytes, in one go; this relies on the matrix storing its rows
    // contiguously in the record's order of x, y, z, translation.
    std::memcpy(&m_LocalToWorld.m[0][0], r.m_afLocalMatrix, sizeof(r.m_afLocalMatrix));
    // The array order is horizontal field of view, vertical field of view, near, far.
    // CreateDefNode reads the values back by the same indices, so both places must change
    // together.
    m_afProjection[0] = r.m_fHorizFov;
    m_afProjection[1] = r.m_fVertFov;
    m_afProjection[2] = r.m_fNear;
    m_afProjection[3] = r.m_fFar;
    m_Lod.m_iIndex = r.m_iLodIndex;
    for (int i = 0; i < 4; ++i)
        m_Lod.m_afDistances[i] = r.m_afLodDistances[i];
    m_Lod.m_uiWord = r.m_uiLodWord;
    // The fog block is filled by position, so the values must follow the order of its members; the
    // colour's alpha is stored in a field of its own.
    m_Fog = OvFogBlock{r.m_fFogNear, r.m_fFogFar, r.m_fFogMin, r.m_fFogMax,
                       OvfRGBA(r.m_afFogColour[0], r.m_afFogColour[1], r.m_afFogColour[2], r.m_fFogColourA)};
    m_Scatter = ReadStoredScatter(r.m_Scatter);
}

OvDefNode* OvDefProjectorHeader::CreateDefNode()
{
    auto* pDef = new OvDefProjectorNode;
    CopyFlagsKeepingLifeState(pDef);
    NameListAndBind(pDef, OvProjectorManager::Get());
    pDef->m_uiOvDefTransformFlags = m_uiTransformFlags;
    pDef->m_LocalToWorld = m_LocalToWorld;
    pDef->m_iAnimatorControlChannelIndex = m_iAnimatorChannel;
    pDef->m_fHorizFov = m_afProjection[0];
    pDef->m_fVertFov = m_afProjection[1];
    pDef->m_fNear = m_afProjection[2];
    pDef->m_fFar = m_afProjection[3];
    pDef->m_Lod = m_Lod;
    pDef->m_Fog = m_Fog;
    pDef->m_Scatter = m_Scatter;
    // Clears the fourth component of both scatter vectors in the definition only; the header's own
    // copy keeps what ReadStoredScatter returned. These lines must follow the assignment of the
    // whole block, which would otherwise overwrite the zeros.
    pDef->m_Scatter.RaylieghScatter.w = 0.0f;
    pDef->m_Scatter.MieScatter.w = 0.0f;
    // The OR keeps ext flags already present, and coming after CopyFlagsKeepingLifeState it cannot
    // be undone by that copy.
    pDef->m_uiExtFlags |= OV_PROJECTOR_DEF_EXT_FLAG;
    return pDef;
}
