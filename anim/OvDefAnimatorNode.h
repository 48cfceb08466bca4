#pragma once
// OvDefAnimatorNode ('OAMD'): the definition of an animator, made from a rig
// chunk (OvDefAnimatorHeader) or in code through SetRig. It holds the rig: a flat
// list of named channels with bind poses (in the animator's model space), their
// inverses and the relative inverses that streams read as rest rotations, parent
// links and flags, then the extra entries (links and names, no bind pose). It
// records the hip, ground and distance channels found by name, and the rig
// marker flag (an extra entry with link bit 16) that cut-scene items read.
//
// Ownership: reference counted, listed by the animation manager; it owns every
// array and name copy, released by DeleteRuntimeData or its destructor.
// Thread: main thread. Errors: none; a singular bind matrix is not guarded
// (rigs are expected to carry invertible bind poses).
#include <cstdint>
#include <string>
#include <vector>

#include "anim/OvAnimRecords.h"
#include "core/OvDefTransformNode.h"
#include "core/OvMatrix44.h"

struct OvAnimatorRig;

class OvDefAnimatorNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimatorNode)

public:
    OvDefAnimatorNode();
    ~OvDefAnimatorNode() override;

    // "ChannelTotal" and "ChannelNames"; sets both icons.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    void DeleteRuntimeData() override;
    // A new OvSgAnimatorNode placed by InitInstance with the control channel, its
    // arrays made from the rig; one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // Takes the rig: copies its arrays, computes the inverse and relative inverse
    // bind matrices and finds the hip, ground and distance channels and the marker.
    void SetRig(const OvAnimatorRig& rig);
    // Rebuilds the drop-down list of "ChannelNames": "(i/last) short name (type)"
    // for each channel (extras are not listed).
    void FillEditorEnums();

    uint32_t GetChannelCount() const { return m_uiChannelCount; }
    uint16_t GetExtraCount() const { return m_uiExtraCount; }
    uint16_t GetGroupCount() const { return m_uiGroupCount; }
    // Channel or extra i's link, null past them.
    const OvAnimatorLink* GetLink(uint32_t i) const { return i < m_Links.size() ? &m_Links[i] : nullptr; }
    // Channel or extra i's name, null when it has none or past them.
    const char* GetChannelName(uint32_t i) const
    {
        return i < m_Names.size() && m_HasName[i] ? m_Names[i].c_str() : nullptr;
    }
    const std::vector<OvMatrix44>& GetBindMatrices() const { return m_BindMatrices; }
    const std::vector<OvMatrix44>& GetInverseBindMatrices() const { return m_InverseBindMatrices; }
    const std::vector<OvMatrix44>& GetRelativeInverseMatrices() const { return m_RelativeInverseMatrices; }

    // --- Fields -----------------------------------------------------------------------
    int32_t m_iHipChannel = -1;
    int32_t m_iGroundChannel = -1;
    int32_t m_iDistanceChannel = -1;
    uint32_t m_bRigMarker = 0;          // an extra entry carries link bit 16
    uint32_t m_uiSelectedChannel = 0;   // "ChannelNames": the editor's selection
    uint32_t m_uiChannelTotal = 0;      // "ChannelTotal": the channel count, shown only

private:
    std::vector<OvMatrix44> m_BindMatrices;
    std::vector<OvMatrix44> m_InverseBindMatrices;
    std::vector<OvMatrix44> m_RelativeInverseMatrices;
    std::vector<OvAnimatorLink> m_Links;
    std::vector<std::string> m_Names;
    std::vector<uint8_t> m_HasName;
    uint32_t m_uiChannelCount = 0;
    uint16_t m_uiExtraCount = 0;
    uint16_t m_uiGroupCount = 0;
};
