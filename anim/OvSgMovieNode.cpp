/*
 * Tracks each movie instance's playback as bits in m_uiMovieState and passes stop and finish on to
 * the two nodes its definition names. Apart from RequestPlay, the base operations here act only
 * while the movie manager exists and is enabled. OvSgMovieNode replaces these operations with
 * constant answers, so a call on a platform instance reaches the base bodies only when qualified
 * with the base class.
 */
#include "anim/OvSgMovieNode.h"

#include "anim/OvDefMovieNode.h"
#include "anim/OvMovieManager.h"
#include "core/OV_RTTI.h"

// The stored size of a plain scene node's record (as core's OvSgNode declares it).
OV_RTTI OvSgMovieNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgMovieNode", &OvSgNode::s_Rtti, OvMakeClassId("OMOS"), 0, 240, &OvMovieManager::s_pInstance, &OvNewObject<OvSgMovieNode>);

namespace
{
bool MovieSystemEnabled()
{
    OvMovieManager* pManager = OvMovieManager::Get();
    return pManager && (pManager->m_uiBaseFlags & Bnf_Enabled) != 0;
}
}  // namespace

OvSgMovieNodeBase::OvSgMovieNodeBase() = default;

OvSgMovieNodeBase::~OvSgMovieNodeBase()
{
    OvNodeBase::Release(m_pNodeReference);
}

OvDefMovieNodeBase* OvSgMovieNodeBase::GetMovieDefinition() const
{
    // Null when there is no definition or it is of another kind, so callers test the result before
    // use.
    return dynamic_cast<OvDefMovieNodeBase*>(GetDefinition());
}

void OvSgMovieNodeBase::Update()
{
    if (MovieSystemEnabled())
        m_uiMovieState |= OV_MOVIE_UPDATED;
}

int OvSgMovieNodeBase::RequestPlay()
{
    // The request bit is recorded even when the answer is 0; answering 1 takes a definition with a
    // non-empty movie name.
    m_uiMovieState |= OV_MOVIE_PLAY_REQUESTED;
    OvDefMovieNodeBase* pDef = GetMovieDefinition();
    return pDef && pDef->GetMovieName()[0] != '\0' ? 1 : 0;
}

int OvSgMovieNodeBase::StopPlayback()
{
    if (!MovieSystemEnabled())
        return 0;
    m_uiMovieState &= ~OV_MOVIE_PLAYING;
    OvDefMovieNodeBase* pDef = GetMovieDefinition();
    if (OvNodeBase* pTarget = pDef ? pDef->GetStopTarget() : nullptr)
        pTarget->m_uiBaseFlags &= ~Bnf_TriggerMask;
    return 1;
}

int OvSgMovieNodeBase::IsMovieSystemEnabled()
{
    return MovieSystemEnabled() ? 1 : 0;
}

int OvSgMovieNodeBase::CheckFinished()
{
    if (!MovieSystemEnabled())
        return 0;
    // While the playing bit is set the finish target is left alone. StopPlayback clears that bit,
    // so a later check goes on to trigger the target.
    if (m_uiMovieState & OV_MOVIE_PLAYING)
        return 1;
    OvDefMovieNodeBase* pDef = GetMovieDefinition();
    if (OvNodeBase* pTarget = pDef ? pDef->GetFinishTarget() : nullptr)
    {
        pTarget->m_uiBaseFlags |= Bnf_TriggerMask;
        pTarget->m_uiBaseFlags &= ~Bnf_Paused;
    }
    return 1;
}

OvSgMovieNode::OvSgMovieNode() = default;
OvSgMovieNode::~OvSgMovieNode() = default;
