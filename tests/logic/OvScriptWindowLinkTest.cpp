// "CutTo" from a script reaches the window manager's player-view queue through
// the script services' window slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvLogicTestFixture.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvScriptGameServices.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "world/OvSgCameraNode.h"

// Publishes the camera and the scene root as Lua globals and calls CutTo the way a script would.
// It then reads the window manager's queue directly, so the whole path from script call to queued
// camera is covered.
TEST_F(LogicSceneFixture, CutToQueuesTheCameraForThePlayerViewWindows)
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    ASSERT_NE(pWindows, nullptr);
    ASSERT_NE(OvGetScriptGameServices().m_pWindows, nullptr) << "filled before main";
    auto* pCamera = MakeNode<OvSgCameraNode>("ShotCamera", m_pRoot);
    lua_State* pState = m_pLua->GetState();
    LuaPushNode(pState, pCamera);
    lua_setglobal(pState, "shot");
    LuaPushNode(pState, m_pRoot);
    lua_setglobal(pState, "root");
    auto Run = [&](const char* pcText) { return OvTestRunLua(pState, pcText); };

    EXPECT_EQ(Run("shot:CutTo()"), "");
    const OvCameraQueue& rQueue = pWindows->m_PlayerViewQueue;
    EXPECT_EQ(std::vector<OvSgCameraNode*>(rQueue.m_ppItems, rQueue.m_ppItems + rQueue.m_uiCount),
              std::vector<OvSgCameraNode*>{pCamera});
    // The dot call passes root explicitly as self, so CutTo receives a scene node that is not a
    // camera. The call has to end in an error text and leave the count at 1 from the first call.
    const std::string error = Run("shot.CutTo(root)");
    EXPECT_NE(error.find("is not a Orvane object"), std::string::npos) << error;
    EXPECT_EQ(rQueue.m_uiCount, 1u);

    // The queue belongs to the window manager, not to this test, so it is emptied by hand. The
    // globals become nil before the collection, since a global that still refers to a node object
    // keeps that object from being collected.
    pWindows->m_PlayerViewQueue.Empty();
    for (const char* pcGlobal : {"shot", "root"})
    {
        lua_pushnil(pState);
        lua_setglobal(pState, pcGlobal);
    }
    m_pLua->CollectGarbage();
}
