#pragma once
// OvRecordable: the interface through which a body's motion is recorded into
// frames and played back from them. The frame format and the five operations
// belong to the physics subsystem, whose bodies supply them; the core holds the
// interface and its one word.
//
// Ownership: a mix-in of the body; frame arrays are owned by whoever created them
// and destroyed through DestroyFrames of the same class.
// Thread: main thread. Errors: none; the operations do not check their frames.
#include <cstdint>

class OvRecordedFrame;

class OvRecordable
{
public:
    OvRecordable() = default;
    virtual ~OvRecordable() = default;
    OvRecordable(const OvRecordable&) = delete;
    OvRecordable& operator=(const OvRecordable&) = delete;

    // A new array of uiCount frames, represented by the address of its first frame.
    virtual OvRecordedFrame* CreateFrames(uint32_t uiCount) = 0;
    // Destroys the array (nothing for null) and clears the caller's pointer.
    virtual void DestroyFrames(OvRecordedFrame*& rpFrames) = 0;
    // Puts the body at the blend of two frames, fT usually in [0, 1].
    virtual void PlaybackFrame(const OvRecordedFrame* pA, const OvRecordedFrame* pB, float fT) = 0;
    // Writes the body's present motion into a frame.
    virtual void RecordFrame(OvRecordedFrame* pFrame) = 0;
    // The frame at uiIndex of an array (its address inside the array's block).
    virtual OvRecordedFrame* GetFrame(OvRecordedFrame* pFrames, uint32_t uiIndex) = 0;
    // The recordable's one word, unchanged.
    virtual int32_t GetRecordingWord() const { return m_iRecordingWord; }

    int32_t m_iRecordingWord = 0;   // 0 for bodies
};
