#pragma once
// What the scene fixtures of the logic and game tests share: frames run in the
// window manager's order, the script message lines, and the end of a test that
// lets go of every held node and closes the script manager.
//
// Header only, so every test program that links script and render/gl can use it.
// Thread: the test's. Errors: none.
#include <string>
#include <vector>

#include "core/OvFrameBufferIndex.h"
#include "core/OvSgNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvScriptTestApp.h"

// Frames: the update walk of each root, the world matrices of the nodes that
// moved, the window manager's late updates, then the frame buffer flip.
inline void OvTestRunSceneFrames(OvScriptTestApp& rApp, const std::vector<OvSgNode*>& roots, int iCount)
{
    for (int i = 0; i < iCount; ++i)
    {
        rApp.m_DirtyTransforms.clear();
        for (OvSgNode* pRoot : roots)
            pRoot->UpdateTree(OV_UPDATE_MASK);
        for (OvSgNode* pNode : rApp.m_DirtyTransforms)
        {
            pNode->UpdateWorldMatrix();
            pNode->AgeWorldMatrixFlags();
        }
        OvWindowManagerBase::Get()->RunLateUpdates();
        OvFlipFrameBufferIndex();
    }
}

// The script manager's message lines that are not empty, in order.
inline std::vector<std::string> OvTestScriptLines(const OvLuaScriptManager& rLua)
{
    std::vector<std::string> lines;
    for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
    {
        if (!rLua.GetMessageLine(i).IsEmpty())
            lines.push_back(rLua.GetMessageLine(i).GetCString());
    }
    return lines;
}

// The root and every held node leave the tree, the held nodes are released last
// first, the scripts' garbage and the deferred deletions go, and the script
// manager closes.
inline void OvTestReleaseScene(OvScriptTestApp& rApp, OvLuaScriptManager& rLua, OvSgNode* pRoot,
                               std::vector<OvNodeBase*>& rNodes)
{
    pRoot->RemoveFromTree(1, 0);
    for (OvNodeBase* pNode : rNodes)
    {
        if (OvSgNode* pSg = dynamic_cast<OvSgNode*>(pNode))
            pSg->RemoveFromTree(1, 0);
    }
    for (auto it = rNodes.rbegin(); it != rNodes.rend(); ++it)
        OvNodeBase::Release(*it);
    rNodes.clear();
    for (int i = 0; i < 2; ++i)
    {
        rLua.CollectGarbage();
        rApp.FlushDeferred();
    }
    rLua.Close();
    rApp.FlushDeferred();
}
