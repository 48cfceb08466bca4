#pragma once
// The placed definitions of the level data besides entities, with the chunk they
// share (176 bytes: transform flags or marker word, animator channel, matrix):
//   OvDefPlacedHeaderBase: that chunk's fields and the steps every one of its
//     headers takes to build its definition (no class record of its own).
//   OvDefLocatorHeader ('OODH') and OvDefLocatorNode ('OODN'): a named point with
//     an orientation; its instance is an OvSgLocatorNode.
// The instance definitions (OvDefInstanceNode.h) and PVS markers (OvDefPvsNode.h)
// build on the same chunk. All are managed by the entity manager.
//
// Ownership: definitions are counted nodes listed by the entity manager; a header
// belongs to its image and keeps a plain link to the definition made from it.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvDefTransformNode.h"
#include "core/OvMatrix44.h"

class OvImageBlockView;
class OvImageCheck;
struct OvDefPlacedHeaderRecord;

class OvDefPlacedHeaderBase : public OvChunkHeaderBase
{
public:
    // The fields of a stored record (the base's words are read by the loader).
    void ReadStoredSettings(const OvDefPlacedHeaderRecord& record);

    uint32_t m_uiTransformFlags = 0;   // a PVS marker's marker word
    int32_t m_iAnimatorChannel = 0;
    OvMatrix44 m_LocalToWorld;

protected:
    // Class id, size 176 and the definition class of a new header.
    void InitPlacedHeader(const OV_RTTI& headerRecord, const OV_RTTI& defRecord);
    // Runtime data, flags, name, tag, the links both ways, the bound attribute
    // chunks and the front of the entity manager's list. The caller copies its
    // fields and runs OnLoaded.
    void ListAndBind(OvDefTransformNode* pDef);
    // ListAndBind, then the transform flags, animator channel and placement of a
    // locator or instance definition. The caller runs OnLoaded.
    void ListAndPlace(OvDefTransformNode* pDef);
};

// The record function of the three headers.
bool OvReadPlacedHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                              OvImageCheck& rCheck);

class OvDefLocatorHeader : public OvDefPlacedHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefLocatorHeader();
    OvDefLocatorHeader* CreateNew() override { return new OvDefLocatorHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // An OvDefLocatorNode with the chunk's transform flags, channel and matrix.
    OvDefNode* CreateDefNode() override;
};

class OvDefLocatorNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefLocatorNode)

public:
    // Sets the icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // An OvSgLocatorNode placed by InitInstance, with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

// The editor icon of the placed kinds.
inline constexpr const char* OV_LOCATOR_ICON = "Icons/OvLocatorNode.bmp";
