/*
 * Carries the followed node's world matrix to the audio manager and to OpenAL once per clock
 * frame.
 */
#include "audio/OvAudioListener.h"

#include <AL/al.h>

#include "audio/OvAudioManager.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "runtime/OvClockManagerBase.h"

void OvAudioListener::Update()
{
    OvAudioManager* pManager = OvAudioManager::GetCurrent();
    if (!m_pFollowedNode || !pManager)
        return;
    OvClockManagerBase* pClock = pManager->GetClock();
    const int32_t iFrame = pClock ? int32_t(pClock->m_uiFrameCount) : 0;
    if (iFrame == m_iLastFrame)
        return;
    // Recorded before the transform test, so a node without a transform is not tried again until
    // the next frame.
    m_iLastFrame = iFrame;
    OvSgTransformNode* pTransform = m_pFollowedNode->GetTransformNode();
    if (!pTransform)
        return;
    const OvMatrix44 m = pTransform->GetWorldMatrix(FrameBufferIndex.load());
    pManager->SetListenerMatrix(m);

    // OpenAL listener calls act on the current context, so the manager's must be bound first.
    pManager->MakeContextCurrent();
    const ALfloat afPosition[3] = {m.m[3][0], m.m[3][1], m.m[3][2]};
    const ALfloat afOrientation[6] = {m.m[2][0], m.m[2][1], m.m[2][2], m.m[1][0], m.m[1][1], m.m[1][2]};
    alListenerfv(AL_POSITION, afPosition);
    alListenerfv(AL_ORIENTATION, afOrientation);
}
