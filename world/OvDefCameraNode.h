#pragma once
// OvDefCameraNode: the definition of a placed camera, made from a camera
// definition chunk (OvDefCameraHeader); its instances are OvSgCameraNodes with
// its lens. OvSgCameraHeader: the camera instance chunk, which finds (or makes)
// the scene camera of its name and places it.
//
// Ownership: the definition is a counted node listed by the camera manager; the
// headers belong to their image. Thread: main thread. Errors: nothing is
// reported; a bad image record is refused by the image reader with its offset.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderBase.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefTransformNode.h"
#include "core/OvMatrix44.h"
#include "world/OvCameraHeaderRecords.h"


// The attribute-animation channel in the low 10 bits of a chunk's channel word,
// as a 10-bit two's-complement number (1023 is -1, none).
int32_t DecodeAttributeChannel(uint32_t uiWord);

class OvDefCameraNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefCameraNode)

public:
    OvDefCameraNode();
    ~OvDefCameraNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    virtual float GetTanHalfHorizFov() const;
    virtual float GetTanHalfVertFov() const;

    float VertFov = 60.0f;
    float HorizFov = 60.0f;
    float NearZ = 0.01f;
    float FarZ = 1000.0f;
    uint32_t Perspective = 1;
    uint32_t m_bChanged = 1;
    float m_fAspect = 1.0f;          // height / width
    float OrthoScaleX = 1.0f;
    float OrthoScaleY = 1.0f;
    int32_t m_iAttributeChannel = -1;
};

class OvDefCameraHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefCameraHeader();
    OvDefCameraHeader* CreateNew() override { return new OvDefCameraHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;
    void ReadStoredFields(const OvDefCameraHeaderRecord& record);

    float m_fVertFov = 60.0f;
    float m_fHorizFov = 60.0f;
    float m_fNearZ = 0.01f;
    float m_fFarZ = 1000.0f;
    float m_fWidthToHeight = 0.0f;
    uint32_t m_uiTransformFlags = OV_DTF_DEFAULT;
    OvMatrix44 m_Local;
    int32_t m_iAnimatorChannel = -1;
    uint32_t m_uiPerspective = 1;
    float m_fOrthoScaleX = 1.0f;
    float m_fOrthoScaleY = 1.0f;
};

class OvSgCameraHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvSgCameraHeader();
    OvSgCameraHeader* CreateNew() override { return new OvSgCameraHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Places the named camera (made when none exists); builds no definition and
    // answers null. Nothing while the camera manager ignores instance chunks.
    OvDefNode* CreateDefNode() override;
    void ReadStoredFields(const OvSgCameraHeaderRecord& record);

    OvMatrix44 m_Local;
    float m_fFov = 60.0f;
    float m_fNearZ = 0.01f;
    float m_fFarZ = 1000.0f;
};
