#pragma once
// OvDefSceneNode: the definition of a scene, made from a scene chunk or by a
// project entry; its instances are OvSgSceneNodes with a copy of its settings.
// OvDefSceneHeader: the scene chunk's header, read from a definition image
// (the stored record below) or made at run time with the settings' defaults.
//
// Ownership: the definition is a counted node listed by the scene graph
// manager; the header belongs to its image and keeps a plain link to the
// definition made from it. Thread: main thread. Errors: nothing is reported;
// a bad image record is refused by the image reader with its offset.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/OvChunkHeaderBase.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefNode.h"
#include "world/OvDefSceneHeaderRecord.h"
#include "world/OvSgSceneNode.h"


class OvDefSceneNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefSceneNode)

public:
    OvDefSceneNode();
    ~OvDefSceneNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A scene with this definition's settings (fourth vector floats 0) and the
    // transform-dirty extension flag clear, with a reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    OvFogBlock m_Fog;
    OvScatterBlock m_Scatter;
};

class OvDefSceneHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    // Class id 'OSDH', version 0, size 208, the settings' defaults.
    OvDefSceneHeader();
    OvDefSceneHeader* CreateNew() override { return new OvDefSceneHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Builds, names, lists and links an OvDefSceneNode with every setting copied
    // and the attribute chunks bound.
    OvDefNode* CreateDefNode() override;

    // The settings of a stored record.
    void ReadStoredSettings(const OvDefSceneHeaderRecord& record);

    OvFogBlock m_Fog;
    OvScatterBlock m_Scatter;
};

// Copies fog and scattering settings; the fourth floats of the two vectors become 0.
void CopySceneSettings(const OvFogBlock& fogIn, const OvScatterBlock& scatterIn, OvFogBlock& rFog,
                       OvScatterBlock& rScatter);
