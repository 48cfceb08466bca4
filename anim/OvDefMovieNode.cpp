/*
 * Creates movie scene nodes from definitions and finds the nodes that a movie triggers. A target
 * is kept as a name until it is first asked for; the node found is then cached with its reference
 * until teardown. Both definition classes share the base's instance creation and target lookup.
 */
#include "anim/OvDefMovieNode.h"

#include "anim/OvMovieManager.h"
#include "anim/OvSgMovieNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefNodeRecord.h"

OV_RTTI OvDefMovieNodeBase::s_Rtti(OV_CLASS_KIND_NODE, "OvDefMovieNodeBase", &OvDefNode::s_Rtti,
                                   OvMakeClassId("OMOB"), 0, OV_DEF_NODE_STORED_SIZE, &OvMovieManager::s_pInstance,
                                   &OvNewObject<OvDefMovieNodeBase>);
OV_RTTI OvDefMovieNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefMovieNode", &OvDefMovieNodeBase::s_Rtti,
                               OvMakeClassId("OMOD"), 0, OV_DEF_NODE_STORED_SIZE, &OvMovieManager::s_pInstance,
                               &OvNewObject<OvDefMovieNode>);
OV_RTTI OvDefMovieHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefMovieHeader", &OvChunkHeaderBase::s_Rtti,
                                 OvMakeClassId("OMOH"), 0, OV_CHUNK_HEADER_STORED_SIZE, &OvMovieManager::s_pInstance,
                                 &OvNewObject<OvDefMovieHeader>);

namespace
{
// Takes the cache by reference so that one function serves both targets. The name is read only
// while the cache is empty. A failed search is not remembered, so a node that appears later can
// still be found by a later call.
OvNodeBase* ResolveTarget(OvNodeBase*& rpCached, const OvString& name)
{
    if (!rpCached && !name.IsEmpty())
    {
        OvApplicationInterface* pApp = OvGetApplication();
        rpCached = pApp ? pApp->FindNodeByName(name.GetCString()) : nullptr;  // the find's reference is the cache's
    }
    return rpCached;
}
}  // namespace

OvDefMovieNodeBase::OvDefMovieNodeBase() = default;

OvDefMovieNodeBase::~OvDefMovieNodeBase()
{
    // Gives back the references that the lookups left in the caches.
    OvNodeBase::Release(m_FinishTarget);
    OvNodeBase::Release(m_StopTarget);
}

OvSgNode* OvDefMovieNodeBase::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pMovie = new OvSgMovieNode;
    Instantiate(pMovie, uiId, pcName, pParent, bWithChildren, 1);
    pMovie->AddRef();
    return pMovie;
}

void OvDefMovieNodeBase::DeleteRuntimeData()
{
    OvNodeBase::Release(m_FinishTarget);
    // The destructor releases this field too, so a pointer left set would have its reference given
    // back twice.
    m_FinishTarget = nullptr;
    // With the name empty as well, GetFinishTarget answers null instead of searching again.
    m_FinishTargetName.Empty();
    m_StopTargetName.Empty();
    OvDefNode::DeleteRuntimeData();
}

OvNodeBase* OvDefMovieNodeBase::GetFinishTarget()
{
    return ResolveTarget(m_FinishTarget, m_FinishTargetName);
}

OvNodeBase* OvDefMovieNodeBase::GetStopTarget()
{
    return ResolveTarget(m_StopTarget, m_StopTargetName);
}

OvDefMovieNode::OvDefMovieNode() = default;
OvDefMovieNode::~OvDefMovieNode() = default;

OvDefMovieHeader::OvDefMovieHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_CHUNK_HEADER_STORED_SIZE;
    // Ties the chunk to the definition class that has a movie file name, not to the base.
    m_cDefClassId = OvDefMovieNode::s_Rtti.GetClassId();
}
