#pragma once
// Movie instances. OvSgMovieNodeBase keeps the playback bookkeeping and the base
// behaviour of the movie operations; OvSgMovieNode ('OMOS') is the platform
// instance every movie definition creates. No movie plays on this platform, so the
// platform instance answers as if no movie were present: RequestPlay 0,
// StopPlayback 1, IsMovieSystemEnabled 1, CheckFinished 0, IsPlaying 0.
//
// Ownership: reference counted scene nodes; the node reference field is counted
// and released on destruction. Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvSgNode.h"

// m_uiMovieState bits.
inline constexpr uint32_t OV_MOVIE_PLAY_REQUESTED = 0x1u;
inline constexpr uint32_t OV_MOVIE_PLAYING = 0x200u;
inline constexpr uint32_t OV_MOVIE_UPDATED = 0x1000u;

class OvDefMovieNodeBase;

class OvSgMovieNodeBase : public OvSgNode
{
public:
    OvSgMovieNodeBase();
    ~OvSgMovieNodeBase() override;
    // While the movie manager is Enabled: the updated bit.
    void Update() override;
    void Render() override {}
    void DebugRender() override {}

    virtual int RequestPlay();
    virtual int StopPlayback();
    virtual int IsMovieSystemEnabled();
    virtual int CheckFinished();
    virtual int IsPlaying() { return (m_uiMovieState & OV_MOVIE_PLAYING) ? 1 : 0; }

    OvNodeBase* m_pNodeReference = nullptr;  // counted; set by nothing on this platform
    uint32_t m_uiMovieState = 0;
    uint32_t m_auiWords[2] = {0, 0};
    int32_t m_iWord = -1;
    float m_fWord = 1.0f;
    uint32_t m_auiWords2[2] = {0, 0};

protected:
    OvDefMovieNodeBase* GetMovieDefinition() const;
};

class OvSgMovieNode : public OvSgMovieNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgMovieNode)
public:
    OvSgMovieNode();
    ~OvSgMovieNode() override;
    void Update() override {}
    int RequestPlay() override { return 0; }
    int StopPlayback() override { return 1; }
    int IsMovieSystemEnabled() override { return 1; }
    int CheckFinished() override { return 0; }
    int IsPlaying() override { return 0; }

    uint32_t m_uiPlatformWord = 0;
};
