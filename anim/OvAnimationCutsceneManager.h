#pragma once
// OvAnimationCutsceneManager ('OCSM', open priority -973, category "Animation"):
// keeps the loaded cut-scenes and is the only way in to them. A cut-scene is named
// by the file name of its cut-scene file; the manager loads it on first use (once,
// at once on the calling thread), starts it, finds it and stops it, and switches
// the animation manager's cut-scene flag, the clock's frame delta and the
// narrative manager's list of speech ids to ignore around it. No per-frame work.
//
// Ownership: the class record owns the singleton (s_pInstance). Each loaded
// cut-scene is held by one reference the manager keeps while it is loaded
// (ReleaseLoadedCutScenes gives them back). Thread: main thread. Errors: nothing
// is reported; misses answer 0 or null.
#include <vector>

#include "core/OvManagerBase.h"

class OvDefAnimationCutSceneNode;
class OvSgNode;

class OvAnimationCutsceneManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvAnimationCutsceneManager* Get();

    OvAnimationCutsceneManager();
    ~OvAnimationCutsceneManager() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Both icons "Icons/OvAnimatorNode.bmp" and the class-record value 30. Returns 1.
    int Open() override;
    void Close() override {}
    // The loaded cut-scenes are let go with the lists.
    void DeleteRuntimeData() override;

    // The loaded cut-scene of that name (ignoring case), referenced, or null.
    OvDefAnimationCutSceneNode* FindCutScene(const char* pcName);
    // True when the cut-scene is loaded afterwards; a cut-scene is built only once,
    // with the root of its first load.
    bool LoadCutScene(const char* pcName, OvSgNode* pRoot);
    // 1 when the cut-scene was found and started, else 0.
    int StartCutScene(const char* pcName, OvSgNode* pRoot);
    // 1 when the cut-scene was found and stopped, else 0.
    int StopCutScene(const char* pcName, int bReset);
    // Each loaded cut-scene's runtime data deleted and the manager's reference on it
    // given back (level teardown and tests).
    void ReleaseLoadedCutScenes();

private:
    std::vector<OvDefAnimationCutSceneNode*> m_Loaded;  // counted: the references that keep them loaded
};
