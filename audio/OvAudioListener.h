#pragma once
// The audio listener: it follows one scene node (the active camera, handed over by
// the window manager every frame) and copies that node's world position and
// orientation into the OpenAL listener, at most once per clock frame.
//   OvAudioListenerBase: the followed node and the frame of the last update.
//   OvAudioListener: the OpenAL update.
//
// Ownership: the audio manager creates and deletes listeners; the followed node is
// a plain pointer (no reference) that the manager replaces every frame.
// Thread: main thread (the manager's post-update phase). Errors: none.
#include <cstdint>

class OvSgNode;

class OvAudioListenerBase
{
public:
    virtual ~OvAudioListenerBase() = default;
    virtual void Update() {}

    OvSgNode* m_pFollowedNode = nullptr;
    int32_t m_iLastFrame = -1;   // the clock's frame number at the last update
};

class OvAudioListener : public OvAudioListenerBase
{
public:
    ~OvAudioListener() override = default;
    // Copies the followed node's current world matrix into the manager's listener
    // matrix and the OpenAL listener: position row 3, "at" row 2, "up" row 1.
    void Update() override;
};
