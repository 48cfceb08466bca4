/*
 * Turns stored camera chunks into cameras along two paths. A definition record is read into
 * OvDefCameraHeader, whose CreateDefNode builds an OvDefCameraNode; that node's CreateInstance
 * then copies its lens and matrix into a new scene camera. An instance record is read into
 * OvSgCameraHeader, whose CreateDefNode finds or makes a scene camera and places it at once, with
 * no definition in between. Both record readers are registered during static initialisation.
 */
#include "world/OvDefCameraNode.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "runtime/OvDefImage.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

static constexpr uint32_t OV_DEF_CAMERA_NODE_STORED_SIZE = 336;

OV_RTTI OvDefCameraNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefCameraNode", &OvDefTransformNode::s_Rtti,
                                OvMakeClassId("OCEN"), 0, OV_DEF_CAMERA_NODE_STORED_SIZE,
                                &OvCameraManager::s_pInstance, &OvNewObject<OvDefCameraNode>);
OV_RTTI OvDefCameraHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefCameraHeader", &OvChunkHeaderBase::s_Rtti,
                                  OvMakeClassId("OCEH"), 0, OV_DEF_CAMERA_HEADER_STORED_SIZE,
                                  &OvCameraManager::s_pInstance, &OvNewObject<OvDefCameraHeader>);
OV_RTTI OvSgCameraHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvSgCameraHeader", &OvChunkHeaderBase::s_Rtti,
                                 OvMakeClassId("OCIH"), 0, OV_SG_CAMERA_HEADER_STORED_SIZE,
                                 &OvCameraManager::s_pInstance, &OvNewObject<OvSgCameraHeader>);

namespace
{
constexpr float kHalfDegToRad = 0.008726646f;

OvMatrix44 MatrixOf(const float (&afRows)[4][4])
{
    OvMatrix44 m;
    std::memcpy(m.m, afRows, sizeof(m.m));
    return m;
}

bool ReadDefCameraRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                         OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "camera definition header",
                             &OvDefCameraHeader::ReadStoredFields);
}

bool ReadSgCameraRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                        OvImageCheck& rCheck)
{
    return OvReadImageRecord(pObject, block, uiOffset, rCheck, "camera instance header",
                             &OvSgCameraHeader::ReadStoredFields);
}

// The value is unused; the comma expression is there to run both registrations while this unit's
// statics are initialised.
const bool g_bCameraHeadersRegistered =
    (OvRegisterImageRecordFunction(&OvDefCameraHeader::s_Rtti, &ReadDefCameraRecord),
     OvRegisterImageRecordFunction(&OvSgCameraHeader::s_Rtti, &ReadSgCameraRecord), true);

// Writes a value that differs and reports the change.
template <class T>
void SetIfDifferent(T& rField, T value, uint32_t& rbChanged)
{
    // The flag is only ever set here, never cleared, so one differing field among several is
    // enough to report a change.
    if (rField != value)
    {
        rField = value;
        rbChanged = 1;
    }
}
}  // namespace

int32_t DecodeAttributeChannel(uint32_t uiWord)
{
    // Bits above the low ten are dropped, so 0x405 gives 5. The sign changes at 512: 511 stays
    // 511, while 512 becomes -512.
    const int32_t iLow = int32_t(uiWord & 0x3FFu);
    return iLow >= 512 ? iLow - 1024 : iLow;
}

// --- Definition -------------------------------------------------------------------

OvDefCameraNode::OvDefCameraNode()
{
    m_uiOvDefTransformFlags = OV_DTF_INHERIT_TRANSFORM;
}

OvDefCameraNode::~OvDefCameraNode() = default;

void OvDefCameraNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only a node of exactly this class goes on; a derived class that answers its own record from
    // GetRtti gets no attributes here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    auto declare = [pRoot](const char* pcName, float* pfField, bool bRanged) {
        OvAttributeType type;
        InitAttributeType(type, ATTR_TYPE_F32, 0, 0x7FFFFFFFu);
        OvAttribute* pAttr = pRoot->AddAttribute(pcName, type, pfField, 1, -1, 0xFFFFFFFFu, nullptr);
        if (pAttr && bRanged)
        {
            // Limits of 1 and 179 degrees put the half angle between 0.5 and 89.5, short of 90,
            // where the tangent has no finite value.
            const float fMin = 1.0f, fMax = 179.0f;
            std::memcpy(&pAttr->m_Type.m_Min, &fMin, sizeof(float));
            std::memcpy(&pAttr->m_Type.m_Max, &fMax, sizeof(float));
        }
    };
    declare("NearZ", &NearZ, false);
    declare("FarZ", &FarZ, false);
    declare("HorizFov", &HorizFov, true);
    declare("VertFov", &VertFov, true);
}

float OvDefCameraNode::GetTanHalfHorizFov() const
{
    // m_fAspect is height over width, so dividing by it widens the tangent for a wide picture.
    // With 60 degrees and 0.75 this is 0.5774 * 1.3333 = 0.7698, so HorizFov is the true
    // horizontal angle only when the ratio is 1.
    return std::tan(HorizFov * kHalfDegToRad) * (1.0f / m_fAspect);
}

float OvDefCameraNode::GetTanHalfVertFov() const
{
    return std::tan(VertFov * kHalfDegToRad);
}

// Builds the scene camera, copies the lens, then the placement, and returns it with a reference
// taken for the caller.
OvSgNode* OvDefCameraNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgCameraNode* pCamera = new OvSgCameraNode;
    Instantiate(pCamera, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pCamera, m_iAnimatorControlChannelIndex);
    pCamera->SetAspectRatio(m_fAspect);
    pCamera->SetHorizFov(HorizFov);
    pCamera->SetVertFov(VertFov);
    pCamera->SetNearZ(NearZ);
    pCamera->SetFarZ(FarZ);
    pCamera->Perspective = Perspective;
    // The inverses are written whatever the instance held already (its
    // attributes may have been copied from the definition before), so the first
    // orthographic projection never uses a stale one. A scale of 0 has no
    // inverse; the instance keeps its own then.
    pCamera->OrthoScaleX = OrthoScaleX;
    if (OrthoScaleX != 0.0f)
        pCamera->m_fInvOrthoScaleX = 1.0f / OrthoScaleX;
    pCamera->OrthoScaleY = OrthoScaleY;
    if (OrthoScaleY != 0.0f)
        pCamera->m_fInvOrthoScaleY = 1.0f / OrthoScaleY;
    pCamera->bEnableViewPort = 0;
    pCamera->ViewPort = OvVector4(0.0f, 0.0f, 1.0f, 1.0f);
    // The projection mode, scales and viewport above are written straight into the fields, so the
    // projection is marked for rebuilding by hand.
    pCamera->m_bProjectionDirty = 1;
    // The definition's m_LocalToWorld holds the chunk's local matrix, put there by CreateDefNode,
    // so it belongs in the instance's local matrix.
    if (OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite())
        *pLocal = m_LocalToWorld;
    // Comes after the lens and the matrix are set, so that the captured state can include them.
    pCamera->CaptureResetState();
    pCamera->m_uiExtFlags |= 0x80u;
    pCamera->m_iAttributeChannel = m_iAttributeChannel;
    pCamera->AddRef();
    return pCamera;
}

// --- Definition header ------------------------------------------------------------

OvDefCameraHeader::OvDefCameraHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiObjectSize = OV_DEF_CAMERA_HEADER_STORED_SIZE;
}

// Copies values as stored, without range checks. The record's m_uiWord104 and m_auiWords132 are
// not carried over.
void OvDefCameraHeader::ReadStoredFields(const OvDefCameraHeaderRecord& r)
{
    ReadStoredWords(r.m_Base);
    m_fVertFov = r.m_fVertFov;
    m_fHorizFov = r.m_fHorizFov;
    m_fNearZ = r.m_fNearZ;
    m_fFarZ = r.m_fFarZ;
    m_fWidthToHeight = r.m_fWidthToHeight;
    m_uiTransformFlags = r.m_uiTransformFlags;
    m_Local = MatrixOf(r.m_afLocal);
    m_iAnimatorChannel = r.m_iAnimatorChannel;
    m_uiPerspective = r.m_uiPerspective;
    m_fOrthoScaleX = r.m_fOrthoScaleX;
    m_fOrthoScaleY = r.m_fOrthoScaleY;
}

OvDefNode* OvDefCameraHeader::CreateDefNode()
{
    OvDefCameraNode* pDef = new OvDefCameraNode;
    pDef->CreateRuntimeData();
    // The channel sits in the low ten bits of the chunk's mask word.
    pDef->m_iAttributeChannel = DecodeAttributeChannel(m_uiMask);
    CopyFlagsKeepingLifeState(pDef);
    NameListAndBind(pDef, OvCameraManager::Get());
    SetIfDifferent(pDef->VertFov, m_fVertFov, pDef->m_bChanged);
    SetIfDifferent(pDef->HorizFov, m_fHorizFov, pDef->m_bChanged);
    SetIfDifferent(pDef->NearZ, m_fNearZ, pDef->m_bChanged);
    SetIfDifferent(pDef->FarZ, m_fFarZ, pDef->m_bChanged);
    pDef->m_uiOvDefTransformFlags = m_uiTransformFlags;
    pDef->m_LocalToWorld = m_Local;
    pDef->m_iAnimatorControlChannelIndex = m_iAnimatorChannel;
    // The chunk stores width over height and the definition its inverse: 1.3333 becomes 0.75. A
    // ratio of 0, the header's default, or below leaves the definition at 1 and avoids a division
    // by zero.
    if (m_fWidthToHeight > 0.0f && 1.0f / m_fWidthToHeight != pDef->m_fAspect)
        pDef->m_fAspect = 1.0f / m_fWidthToHeight;
    SetIfDifferent(pDef->Perspective, m_uiPerspective, pDef->m_bChanged);
    SetIfDifferent(pDef->OrthoScaleX, m_fOrthoScaleX, pDef->m_bChanged);
    SetIfDifferent(pDef->OrthoScaleY, m_fOrthoScaleY, pDef->m_bChanged);
    return pDef;
}

// --- Instance header --------------------------------------------------------------

OvSgCameraHeader::OvSgCameraHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiObjectSize = OV_SG_CAMERA_HEADER_STORED_SIZE;
}

// As with the definition record, the words without a field here, m_auiWords104 and m_uiWord176,
// are not carried over.
void OvSgCameraHeader::ReadStoredFields(const OvSgCameraHeaderRecord& r)
{
    ReadStoredWords(r.m_Base);
    m_Local = MatrixOf(r.m_afLocal);
    m_fFov = r.m_fFov;
    m_fNearZ = r.m_fNearZ;
    m_fFarZ = r.m_fFarZ;
}

OvDefNode* OvSgCameraHeader::CreateDefNode()
{
    OvCameraManager* pManager = OvCameraManager::Get();
    if (!pManager || (pManager->m_uiFlags & OV_CAMERA_FLAG_IGNORE_INSTANCE_CHUNKS))
        return nullptr;
    OvSgCameraNode* pCamera = nullptr;
    // The first camera whose name matches, ignoring case, ends the search. A node of that name
    // that is not a camera leaves pCamera null, so the search goes on. A chunk without a name
    // matches nothing and gets a new camera.
    for (OvSgNode* pNode = pManager->GetFirstSgNode(); pNode && !pCamera; pNode = pNode->m_pNextInstance)
    {
        const char* pcName = pNode->GetName();
        if (pcName && m_pcName && strcasecmp(pcName, m_pcName) == 0)
            pCamera = dynamic_cast<OvSgCameraNode*>(pNode);
    }
    if (!pCamera)
    {
        pCamera = new OvSgCameraNode;
        pCamera->CreateRuntimeData();
        pManager->AddSgNode(pCamera);
        pCamera->SetName(m_pcName);
    }
    if (OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite())
        *pLocal = m_Local;
    // The local matrix has to be in place first, so that the world matrix is worked out from the
    // new placement.
    pCamera->UpdateWorldMatrix();
    pCamera->CommitWorldMatrix();
    // The chunk holds a single field of view, which serves both axes. These setters run for a
    // found camera as well, so its earlier lens is replaced.
    pCamera->SetVertFov(m_fFov);
    pCamera->SetHorizFov(m_fFov);
    pCamera->SetNearZ(m_fNearZ);
    pCamera->SetFarZ(m_fFarZ);
    return nullptr;
}
