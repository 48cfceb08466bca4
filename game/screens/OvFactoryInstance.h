#pragma once
// OvInstantiateFromFactory: the CreateInstance of the item definitions whose
// instances the application's node factory makes (inventory and collectable
// items): a new node of the class, attached to the definition.
//
// Ownership: one reference for the caller. Thread: main thread. Errors: null,
// with nothing attached, when the factory makes nothing or another kind of node.
#include <cstdint>

class OV_RTTI;
class OvDefNode;
class OvSgNode;

OvSgNode* OvInstantiateFromFactory(OvDefNode& rDef, const OV_RTTI& rClass, uint32_t uiId, const char* pcName,
                                   OvSgNode* pParent, int bWithChildren);
