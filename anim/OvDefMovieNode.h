#pragma once
// Movie definitions. OvDefMovieNodeBase ('OMOB') holds the platform-independent
// part: the names of the node triggered when playback is found finished and of
// the node stop-triggered when playback stops, each looked up by name on first use
// and cached. OvDefMovieNode ('OMOD') adds the movie file name. Both create
// OvSgMovieNode instances. OvDefMovieHeader ('OMOH') is the chunk header they are
// built from (the generic header, no fields of its own).
//
// Ownership: reference counted definitions of OvMovieManager; the cached targets
// are counted references (the finish target is dropped with the runtime data,
// both with the definition). Thread: main thread. Errors: a name that finds no
// node leaves the target empty; nothing is reported.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvDefNode.h"
#include "core/OvString.h"

class OvDefMovieNodeBase : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefMovieNodeBase)
public:
    OvDefMovieNodeBase();
    ~OvDefMovieNodeBase() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // An OvSgMovieNode attached through Instantiate, with a reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // Releases the cached finish target and empties both names, then the
    // definition's own teardown.
    void DeleteRuntimeData() override;

    virtual void SetFinishTargetName(const char* pcName) { m_FinishTargetName = pcName; }
    virtual void SetStopTargetName(const char* pcName) { m_StopTargetName = pcName; }
    // The cached target, else the node of that name (then cached); null when none.
    OvNodeBase* GetFinishTarget();
    OvNodeBase* GetStopTarget();
    virtual const char* GetMovieName() const { return ""; }

    uint32_t m_auiLoaded[3] = {0, 0, 0};   // loaded with the definition; not used here
    int32_t m_iLoaded = -1;
    float m_fLoaded = 1.0f;
    uint32_t m_auiLoaded2[2] = {0, 0};
    OvString m_LoadedText;
    OvNodeBase* m_FinishTarget = nullptr;  // counted
    OvString m_FinishTargetName;
    OvNodeBase* m_StopTarget = nullptr;    // counted
    OvString m_StopTargetName;
};

class OvDefMovieNode : public OvDefMovieNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefMovieNode)
public:
    OvDefMovieNode();
    ~OvDefMovieNode() override;
    const char* GetMovieName() const override { return m_MovieFileName.GetCString(); }

    uint32_t m_auiPlatform[3] = {0, 0, 0};  // loaded with the definition; not used here
    int32_t m_iPlatform = -1;
    float m_fPlatform = 1.0f;
    uint32_t m_auiPlatform2[2] = {0, 0};
    OvString m_MovieFileName;
};

class OvDefMovieHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    // The base defaults with the class words of 'OMOH' and the definition class 'OMOD'.
    OvDefMovieHeader();
    OvDefMovieHeader* CreateNew() override { return new OvDefMovieHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
};
