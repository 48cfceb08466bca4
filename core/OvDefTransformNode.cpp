/*
 * Describes a placement to the attribute system and stamps it onto new instances.
 * DeclareAttributes exposes the matrix, channel and flag bits of the definition, OnLoaded adjusts
 * visibility from those flags, and InitInstance copies the same data into an instance.
 * InitInstance works in a fixed order: matrices first, then overrides, then the manipulators
 * derived from the matrix, and last the reset capture and the world commit.
 */
#include "core/OvDefTransformNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefTransformNodeRecord.h"
#include "core/OvSgTransformNode.h"

OV_RTTI OvDefTransformNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefTransformNode", &OvDefNode::s_Rtti,
                                   OvMakeClassId("ODTN"), 0, OV_DEF_TRANSFORM_NODE_STORED_SIZE, nullptr,
                                   &OvNewObject<OvDefTransformNode>);

OvDefTransformNode::OvDefTransformNode() = default;

OvDefTransformNode::~OvDefTransformNode() = default;

void OvDefTransformNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Set ahead of the guard, so the class record gets this flag even when the root is null or the
    // object is of a derived class.
    s_Rtti.m_iClassFlagC = 1;
    // A derived class that declares nothing of its own inherits this operation;
    // its root must not get these attributes a second time.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;

    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iCount = 1,
                           int32_t iBit = -1) {
        return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount, iBit, 0xFFFFFFFFu, nullptr);
    };
    // Declares one bit of the shared flag word by bit number, not by mask: bit 4 for
    // ChildrenFaceCamera is the mask 0x10 of OV_DTF_CHILDREN_FACE_CAMERA. The numbers here and the
    // OV_DTF masks must change together.
    auto flag = [&](const char* pcName, uint32_t uiKind, int32_t iBit) {
        declare(pcName, uiKind, &m_uiOvDefTransformFlags, 1, iBit);
    };

    declare("m_LocalToWorld", 0x2000Du, &m_LocalToWorld);
    // Editor views of the same matrix, one row each.
    declare("vRowX", 0x10010u, &m_LocalToWorld.m[0][0]);
    declare("vRowY", 0x10010u, &m_LocalToWorld.m[1][0]);
    declare("vRowZ", 0x10010u, &m_LocalToWorld.m[2][0]);
    declare("vTran", 0x10010u, &m_LocalToWorld.m[3][0]);
    // The minimum is stored as an unsigned word, so -1 goes in as its bit pattern. It lets the
    // attribute hold -1, which means no channel.
    if (OvAttribute* pChannel = declare("m_iAnimatorControlChannelIndex", ATTR_TYPE_S32, &m_iAnimatorControlChannelIndex))
        pChannel->m_Type.m_Min = uint32_t(-1);
    declare("Transform Flags", ATTR_KIND_GROUP_HEADER, nullptr, -1);
    declare("m_uiOvDefTransformFlags", 0x20005u, &m_uiOvDefTransformFlags);
    flag("FaceCamera", ATTR_KIND_FLAG_BIT, 0);
    flag("ChildrenFaceCamera", ATTR_KIND_FLAG_BIT, 4);
    flag("InheretTransform", ATTR_KIND_FLAG_BIT, 1);
    flag("HasLod", 0x50405u, 2);
    flag("IsALod", 0x50405u, 3);
    declare("Active", ATTR_TYPE_U32, &Active, 1, 3);
}

int OvDefTransformNode::OnLoaded()
{
    // A level of detail starts hidden; UpdateLod shows the one it chooses.
    if (m_uiOvDefTransformFlags & OV_DTF_IS_A_LOD)
        m_uiBaseFlags &= ~Bnf_ActiveRender;
    return 1;
}

void OvDefTransformNode::InitInstance(OvSgTransformNode* pInstance, int32_t iChannel)
{
    if (!pInstance)
        return;
    // GetLocalMatrix is virtual and may answer null in a derived class; the identity then stands
    // in.
    const OvMatrix44* pSource = GetLocalMatrix();
    const OvMatrix44 placement = pSource ? *pSource : OvMatrix44::Identity;

    OvMatrix44& rLocal = *pInstance->GetLocalMatrixForWrite();
    rLocal = placement;
    pInstance->m_uiExtFlags |= Bnf_WorldChanged;
    pInstance->WorldMatrix() = placement;

    pInstance->m_iAnimatorControlChannelIndex = iChannel;
    pInstance->FaceCameraOverride = (m_uiOvDefTransformFlags & OV_DTF_FACE_CAMERA) ? 1 : 0;
    pInstance->ChildrenFaceCameraOverride = (m_uiOvDefTransformFlags & OV_DTF_CHILDREN_FACE_CAMERA) ? 1 : 0;
    // Both branches write the bit, so the definition decides and the instance's earlier value does
    // not survive.
    if (m_uiOvDefTransformFlags & OV_DTF_INHERIT_TRANSFORM)
        pInstance->m_uiTransformFlags |= OV_TF_INHERIT_TRANSFORM;
    else
        pInstance->m_uiTransformFlags &= ~OV_TF_INHERIT_TRANSFORM;

    // The manipulators describe the matrix: scale from the row lengths (all four
    // entries of each row), rotation from the rows, translation from row 3.
    auto rowLength = [&rLocal](int iRow) {
        const float* pRow = rLocal.m[iRow];
        return std::sqrt(pRow[0] * pRow[0] + pRow[1] * pRow[1] + pRow[2] * pRow[2] + pRow[3] * pRow[3]);
    };
    pInstance->Shear = OvVector3();
    // A row of (0, 3, 4, 0) gives a scale of 5. Lengths are never negative, so a mirrored axis
    // does not show in Scale.
    pInstance->Scale = OvVector3(rowLength(0), rowLength(1), rowLength(2));
    pInstance->Rotation = pInstance->GetLocalMatrixForWrite()->GetEulerDegrees();
    pInstance->Translate = rLocal.GetTranslation();

    // Runs after the matrix and manipulators are in place, so the captured state is the finished
    // placement.
    pInstance->CaptureResetData();
    pInstance->CommitWorldMatrix();
}
