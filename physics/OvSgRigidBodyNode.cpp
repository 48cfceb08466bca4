/*
 * Defines the defaulted constructor and destructor; everything else is inherited unchanged.
 */
#include "physics/OvSgRigidBodyNode.h"

OvSgRigidBodyNode::OvSgRigidBodyNode() = default;

OvSgRigidBodyNode::~OvSgRigidBodyNode() = default;
