/*
 * Registers the library definition as a node class derived from OvDefLuaScriptNode, so kind-of
 * tests for that base accept it, with OvNewObject as its factory.
 */
#include "script/OvDefLuaLibraryScriptNode.h"

#include "core/OV_RTTI.h"
#include "script/OvLuaScriptManager.h"

OV_RTTI OvDefLuaLibraryScriptNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefLuaLibraryScriptNode",
                                          &OvDefLuaScriptNode::s_Rtti, OvMakeClassId("OSLL"), 0, 248,
                                          &OvLuaScriptManager::s_pInstance, &OvNewObject<OvDefLuaLibraryScriptNode>);

OvDefLuaLibraryScriptNode::OvDefLuaLibraryScriptNode() = default;

OvDefLuaLibraryScriptNode::~OvDefLuaLibraryScriptNode() = default;
