/*
 * Adds one type bit at construction, keeping the base's bits.
 */
#include "physics/OvNavMeshBodyNode.h"

OvNavMeshBodyNode::OvNavMeshBodyNode()
{
    m_uiType |= OV_SAP_TYPE_NAV_MESH_BODY;
}

OvNavMeshBodyNode::~OvNavMeshBodyNode() = default;
