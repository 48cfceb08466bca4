#pragma once
// OvRecordable: the interface of anything whose motion can be recorded into
// frames (OvRecordedFrame) and played back from them. A frame array is one heap
// block holding a 32-bit count followed by the frames, and is represented by the
// address of its first frame. Bodies (OvSgBodyNode) implement the five
// operations with their own recording operations.
//
// Ownership: a mix-in of the recordable; frame arrays are owned by whoever
// created them and are destroyed through DestroyFrames of the same class.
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
    // Puts the recordable at the blend of two frames, fT usually in [0, 1].
    virtual void PlaybackFrame(const OvRecordedFrame* pA, const OvRecordedFrame* pB, float fT) = 0;
    // Writes the present motion into a frame.
    virtual void RecordFrame(OvRecordedFrame* pFrame) = 0;
    // The frame at uiIndex of an array (its address inside the array's block);
    // no bounds test.
    virtual OvRecordedFrame* GetFrame(OvRecordedFrame* pFrames, uint32_t uiIndex) = 0;
    // The recordable's one word, unchanged.
    virtual int32_t GetWord() const { return m_iWord; }

    int32_t m_iWord = 0;   // 0 for bodies
};
