/*
 * Builds small UI packages, writes and links them, and lets a test look at what the scenes do with
 * them. Key, Track, Object and Scene fill writer records with usable defaults, Load turns them
 * into a linked package, and Ticks advances the scene manager. Drawing goes through the installed
 * sink into a list of calls and a list of batches, which DrawnQuads reads back as object ids. The
 * managers, the sink and the dirty flags are shared by the whole process, so a test must leave the
 * managers empty for the next one.
 */
#pragma once
// The fixture of the UI scene tests: packages written with the UI package writer
// (tracks, objects, scenes), linked as the tool node links them and freed after
// the test; the quad recorder and the draw-dirty flags start clear.
#include "UiTestSupport.h"
#include "core/OvStringIdHash.h"
#include "tools/pack/OvUiPackageKinds.h"
#include "ui/CLayoutView.h"
#include "ui/CObjectEntry.h"
#include "ui/ObjectManager.h"
#include "ui/SceneManager.h"
#include "ui/UiObjectKinds.h"
#include "ui/UiPrimSink.h"

namespace uitest
{
// A null label leaves the label id at 0.
inline OvUiKey Key(uint32_t uiFrame, const char* pcLabel = nullptr)
{
    OvUiKey key;
    key.m_uiFrame = uiFrame;
    key.m_uiLabel = pcLabel ? OvUiId(pcLabel) : 0;
    std::memset(key.m_aucCorners, 255, sizeof(key.m_aucCorners));   // opaque white quads
    return key;
}

// The name becomes the id through OvUiId, so an Object given the same name as its pcTrack refers
// to this track.
inline OvUiTrack Track(const char* pcName, std::vector<OvUiKey> keys, uint32_t uiStride = 40)
{
    OvUiTrack track;
    track.m_uiId = OvUiId(pcName);
    track.m_uiStride = uiStride;
    track.m_Keys = std::move(keys);
    track.m_fWidth = track.m_fHeight = 0.25f;   // drawable unless a test says otherwise
    return track;
}

// The reference to five chars takes a four-character literal and its terminator, such as "TXTR"; a
// literal of another length does not compile. A null track name leaves the track id at 0.
inline OvUiObject Object(uint32_t uiId, const char (&acKind)[5], const char* pcTrack, uint32_t uiPriority = 0)
{
    OvUiObject object;
    object.m_uiId = uiId;
    std::memcpy(object.m_acKind, acKind, 5);
    object.m_uiTrack = pcTrack ? OvUiId(pcTrack) : 0;
    object.m_uiPriority = uiPriority;
    return object;
}

inline OvUiScene Scene(uint32_t uiId, std::vector<uint32_t> roots, uint32_t uiFit = 0, float fW = 1280.0f,
                       float fH = 720.0f)
{
    OvUiScene scene;
    scene.m_uiId = uiId;
    scene.m_Roots = std::move(roots);
    scene.m_uiFitMode = uiFit;
    scene.m_fWidth = fW;
    scene.m_fHeight = fH;
    return scene;
}

// Records what the layout view hands the prim batcher.
class RecordingPrimSink : public UiPrimSink
{
public:
    // Vertices and indices are copies, but m_pObject points at the live object, so DrawnQuads must
    // run before that object is freed.
    struct Batch
    {
        UiPrimMaterial m_Material;
        uint32_t m_uiBucket;
        std::vector<UiPrimVertex> m_Vertices;
        std::vector<uint16_t> m_Indices;
        const CObjectEntry* m_pObject;
    };
    void SetIdentityTransform() override { m_Calls.push_back("identity"); }
    void CloseOpenBatches() override { m_Calls.push_back("close"); }
    void DrawBatch(const UiPrimMaterial& material, uint32_t uiBucket, const UiPrimVertex* pVertices,
                   uint32_t uiVertices, const uint16_t* pIndices, uint32_t uiIndices,
                   const CObjectEntry* pObject) override
    {
        m_Calls.push_back("batch");
        m_Batches.push_back(Batch{material, uiBucket, std::vector<UiPrimVertex>(pVertices, pVertices + uiVertices),
                                  std::vector<uint16_t>(pIndices, pIndices + uiIndices), pObject});
    }
    void Clear()
    {
        m_Calls.clear();
        m_Batches.clear();
    }
    // Holds the three kinds of call in the order they came; counting from 0, the nth "batch" here
    // is m_Batches[n].
    std::vector<std::string> m_Calls;
    std::vector<Batch> m_Batches;
};

// Installs a recording sink for the scope.
class ScopedPrimSink
{
public:
    // m_Sink is built before this body runs and destroyed after the destructor's body, so the
    // installed pointer stays valid for the scope. The end installs null, not the sink from
    // before, so scopes must not nest.
    ScopedPrimSink() { SetUiPrimSink(&m_Sink); }
    ~ScopedPrimSink() { SetUiPrimSink(nullptr); }
    RecordingPrimSink m_Sink;
};

class UiSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDefaultChunkHandlers();
        m_Sink.Clear();
        // These flags are globals and would otherwise keep what an earlier test left in them.
        g_abUiDrawDirty[0] = g_abUiDrawDirty[1] = false;
    }
    void TearDown() override
    {
        for (UiPackage*& p : m_Packages)
        {
            OvSpinLockGuard guard(ChunkHandlerLock);
            FreeUiPackage(p);
        }
        // Checked after the packages are freed: an object or scene still listed would reach into
        // the next test, so it fails here.
        EXPECT_EQ(ObjectManager::Get().GetRoot(), nullptr);
        EXPECT_EQ(SceneManager::Get().GetUpdateHead(), nullptr);
    }

    UiPackage* Load(std::vector<OvUiTrack> tracks, std::vector<OvUiObject> objects, std::vector<OvUiScene> scenes)
    {
        OvUiPackageWriter writer;
        OvUiAddKeyFrames(writer.m_Base, std::move(tracks));
        OvUiAddObjects(writer.m_Base, std::move(objects));
        OvUiAddScenes(writer.m_Base, std::move(scenes));
        return Load(writer);
    }
    UiPackage* Load(const OvUiPackageWriter& writer)
    {
        // The count of loaded packages makes the name, P0 and then P1, so a second package does
        // not overwrite the first one's files.
        const std::string path = m_Folder / ("P" + std::to_string(m_Packages.size()));
        Write(writer, path);
        UiPackage* pPackage = OpenUiPackage(path, nullptr);
        // Taken once the package is open and held to the return, so linking runs under the lock,
        // as freeing does in TearDown.
        OvSpinLockGuard guard(ChunkHandlerLock);
        // EXPECT, because ASSERT cannot be used in a function that returns a value; the package is
        // still listed for TearDown when the check fails.
        EXPECT_TRUE(LinkUiPackage(pPackage));
        EXPECT_TRUE(pPackage->m_bBaseSetLinked);
        m_Packages.push_back(pPackage);
        return pPackage;
    }
    CObjectEntry* Find(uint32_t uiId) const { return ObjectManager::Get().Find(uiId); }
    void Ticks(uint32_t uiCount)
    {
        for (uint32_t i = 0; i < uiCount; ++i)
            SceneManager::Get().UpdateObjects();
    }
    // The objects of draw list i, head to tail.
    std::vector<uint32_t> DrawList(uint32_t uiList) const
    {
        std::vector<uint32_t> ids;
        for (CObjectEntry* p = SceneManager::Get().GetDefaultLayer().m_aLists[uiList].m_pHead; p; p = p->m_pDrawNext)
            ids.push_back(p->m_uiId);
        return ids;
    }
    std::vector<uint32_t> DrawnQuads() const
    {
        std::vector<uint32_t> ids;
        // One id per batch in drawing order, so an object drawn in two batches appears twice.
        for (const RecordingPrimSink::Batch& batch : m_Sink.m_Batches)
            ids.push_back(batch.m_pObject->m_uiId);
        return ids;
    }

    // Must stay declared before m_Sink, which binds to its member.
    ScopedPrimSink m_ScopedSink;
    RecordingPrimSink& m_Sink = m_ScopedSink.m_Sink;
    SceneManager& m_Scenes = SceneManager::Get();
    TempFolder m_Folder{"UiSceneTest"};
    std::vector<UiPackage*> m_Packages;
};
}  // namespace uitest
