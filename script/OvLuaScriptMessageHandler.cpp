/*
 * Construction names the channel and registers each message name under the code that GetCode
 * recovers from a message's id word.
 */
#include "script/OvLuaScriptMessageHandler.h"

OvLuaScriptMessageHandler::OvLuaScriptMessageHandler(OvNodeBase* pOwner) : OvMessageHandlerBase(pOwner)
{
    m_Name = "LUA";
    AddMessage("INVALID", OV_LUA_MSG_INVALID);
    AddMessage("FUNCTION", OV_LUA_MSG_FUNCTION);
    AddMessage("CALLBACK", OV_LUA_MSG_CALLBACK);
}

OvLuaScriptMessageHandler::~OvLuaScriptMessageHandler() = default;
