/*
 * Registers a force field with the particle system above it and adds it to the shapes its
 * definition names, which then read its values in their own update. Registration must come first,
 * because linking does nothing while m_pSystem is null.
 */
#include "fx/imported/OvSgMdlParticleFieldNode.h"

#include <vector>

#include "core/OV_RTTI.h"
#include "fx/imported/OvDefMdlParticleNodes.h"
#include "fx/imported/OvSgMdlParticleNode.h"
#include "fx/imported/OvSgMdlParticleSystemNode.h"

OvSgMdlParticleFieldNode::~OvSgMdlParticleFieldNode()
{
    if (m_pSystem)
        m_pSystem->RemoveField(this);
}

void OvSgMdlParticleFieldNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_FIELD_ICON);
}

// With no system above, the node still initialises and simply links to nothing.
int OvSgMdlParticleFieldNode::CreateRuntimeData()
{
    if (OvSgMdlParticleSystemNode* pSystem = OvSgMdlParticleSystemNode::FindSystemOf(this))
        pSystem->AddField(this);
    return OvSgTransformNode::CreateRuntimeData();
}

void OvSgMdlParticleFieldNode::DeleteRuntimeData()
{
    if (m_pSystem)
        m_pSystem->RemoveField(this);
    OvSgTransformNode::DeleteRuntimeData();
}

void OvSgMdlParticleFieldNode::LinkParticleShapes()
{
    auto* pDef = dynamic_cast<OvDefMdlParticleFieldNode*>(GetDefinition());
    if (!pDef || !m_pSystem)
        return;
    for (OvSgMdlParticleNode* pShape : m_pSystem->FindNamedShapes(pDef->m_ParticleNames))
        pShape->AddField(this, (m_uiFieldFlags & 1u) != 0);
}
