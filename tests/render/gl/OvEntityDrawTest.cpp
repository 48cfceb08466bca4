// Entity geometry and draws on OpenGL: the interleaved vertex layout and its
// client arrays, the buffer contents, the staging order of the parameter blocks,
// the material choice per packet, the primitive ranges, the skinning palette and
// the built-in glow and shadow-map override materials.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "OvGLTestContext.h"
#include "OvTextureTestFixture.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvDefEntityNode.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvDisplayList.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvGLRenderBackEnd.h"
#include "render/gl/OvGLResEntity.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "tools/pack/OvPackShaderCache.h"
#include "world/OvWorldRecords.h"
#include "OvSgAnimatorNodeStandIn.h"

namespace
{
// --- Recording of the geometry entry points -------------------------------------------------

std::vector<OvGLCall> g_Calls;
// Copy of the entry points taken when a recorder is built. The Rec functions forward through this
// copy and not through OvGL(), whose slots then point back at the Rec functions, so a call through
// OvGL() would recurse without end.
OvGLEntryPoints g_Driver;

// Appends one call with its arguments as integers, in the order given. The tests compare these
// vectors whole, so the order used in each Rec function below is part of what they expect.
void Rec(const char* pcName, std::vector<int64_t> ints)
{
    g_Calls.push_back(OvGLCall{pcName, std::move(ints), {}, {}});
}
// While a buffer is bound, GL reads a pointer argument as a byte offset into it. Turned into an
// integer, such an argument compares directly with a layout offset such as 28.
int64_t Ptr(const void* p)
{
    return int64_t(reinterpret_cast<uintptr_t>(p));
}
void APIENTRY RecEnableClientState(GLenum e)
{
    Rec("enable", {GLint(e)});
    g_Driver.EnableClientState(e);
}
void APIENTRY RecDisableClientState(GLenum e)
{
    Rec("disable", {GLint(e)});
    g_Driver.DisableClientState(e);
}
void APIENTRY RecClientActiveTexture(GLenum e)
{
    // Stored relative to GL_TEXTURE0, so that Units() can use the value directly as an index.
    Rec("unit", {GLint(e - GL_TEXTURE0)});
    g_Driver.ClientActiveTexture(e);
}
void APIENTRY RecVertexPointer(GLint n, GLenum t, GLsizei s, const void* p)
{
    Rec("vertex", {n, GLint(t), s, Ptr(p)});
    g_Driver.VertexPointer(n, t, s, p);
}
void APIENTRY RecNormalPointer(GLenum t, GLsizei s, const void* p)
{
    Rec("normal", {GLint(t), s, Ptr(p)});
    g_Driver.NormalPointer(t, s, p);
}
void APIENTRY RecColorPointer(GLint n, GLenum t, GLsizei s, const void* p)
{
    Rec("colour", {n, GLint(t), s, Ptr(p)});
    g_Driver.ColorPointer(n, t, s, p);
}
void APIENTRY RecSecondaryColorPointer(GLint n, GLenum t, GLsizei s, const void* p)
{
    Rec("secondary", {n, GLint(t), s, Ptr(p)});
    g_Driver.SecondaryColorPointer(n, t, s, p);
}
void APIENTRY RecTexCoordPointer(GLint n, GLenum t, GLsizei s, const void* p)
{
    Rec("texcoord", {n, GLint(t), s, Ptr(p)});
    g_Driver.TexCoordPointer(n, t, s, p);
}
void APIENTRY RecBufferData(GLenum eTarget, GLsizeiptrARB iSize, const void* p, GLenum eUsage)
{
    // The data pointer is left out because it is a plain client address with no value to expect.
    // Tests that care about the contents read the buffer back with ReadBuffer.
    Rec("bufferdata", {GLint(eTarget), int64_t(iSize), GLint(eUsage)});
    g_Driver.BufferDataARB(eTarget, iSize, p, eUsage);
}
void APIENTRY RecDrawRangeElements(GLenum eMode, GLuint uiStart, GLuint uiEnd, GLsizei n, GLenum eType,
                                   const void* p)
{
    // The integers are mode, first vertex, last vertex, index count, index type and byte offset of
    // the first index, which is the order the draw expectations list them in.
    Rec("draw", {GLint(eMode), uiStart, uiEnd, n, GLint(eType), Ptr(p)});
    g_Driver.DrawRangeElements(eMode, uiStart, uiEnd, n, eType, p);
}
void APIENTRY RecDeleteBuffers(GLsizei n, const GLuint* p)
{
    // Only the number of names is kept. Tests count these calls to see that a resource gave its
    // buffers back.
    Rec("deletebuffers", {n});
    g_Driver.DeleteBuffersARB(n, p);
}

// While it lives, the geometry calls are recorded into g_Calls.
class GeometryRecorder
{
public:
    // The table is copied before any slot is replaced, so g_Driver holds the functions to forward
    // to. Only one recorder may live at a time: a second would copy the Rec functions into
    // g_Driver, and each would then call itself. Building a recorder also empties g_Calls.
    GeometryRecorder()
    {
        g_Driver = OvGL();
        g_Calls.clear();
        OvGLEntryPoints& gl = OvGL();
        gl.EnableClientState = &RecEnableClientState;
        gl.DisableClientState = &RecDisableClientState;
        gl.ClientActiveTexture = &RecClientActiveTexture;
        gl.VertexPointer = &RecVertexPointer;
        gl.NormalPointer = &RecNormalPointer;
        gl.ColorPointer = &RecColorPointer;
        gl.SecondaryColorPointer = &RecSecondaryColorPointer;
        gl.TexCoordPointer = &RecTexCoordPointer;
        gl.BufferDataARB = &RecBufferData;
        gl.DrawRangeElements = &RecDrawRangeElements;
        gl.DeleteBuffersARB = &RecDeleteBuffers;
    }
    // Puts the whole table back, also when a failed ASSERT leaves the test early. The recorded
    // calls stay in g_Calls until the next recorder or an explicit clear.
    ~GeometryRecorder() { OvGL() = g_Driver; }
    // Returns copies in call order, so a result stays valid after the test clears g_Calls for its
    // next phase.
    static std::vector<OvGLCall> Named(const char* pcName)
    {
        std::vector<OvGLCall> out;
        for (const OvGLCall& call : g_Calls)
            if (call.m_Name == pcName)
                out.push_back(call);
        return out;
    }
    // Per texture unit: the last texcoord pointer set on it (or empty) and
    // whether its array was left enabled.
    struct Unit
    {
        std::vector<int64_t> m_Pointer;
        bool m_bEnabled = false;
    };
    // Replays the recorded calls. Texture coordinate arrays are state of the active client unit,
    // so each pointer or enable is credited to the unit selected last. The replay starts at unit
    // 0, and units up to 7 fit, which covers the skin arrays on 6 and 7.
    static std::vector<Unit> Units()
    {
        std::vector<Unit> units(8);
        int64_t iUnit = 0;
        for (const OvGLCall& call : g_Calls)
        {
            if (call.m_Name == "unit")
                iUnit = call.m_Ints[0];
            else if (call.m_Name == "texcoord")
                units[iUnit].m_Pointer = call.m_Ints;
            else if ((call.m_Name == "enable" || call.m_Name == "disable") && call.m_Ints[0] == GL_TEXTURE_COORD_ARRAY)
                units[iUnit].m_bEnabled = call.m_Name == "enable";
        }
        return units;
    }
    // Gives the final state the recorded calls leave, or false when none of them touches the
    // array. It ignores units, so texture coordinate arrays need Units() instead.
    static bool LastEnabled(GLenum eArray)
    {
        bool bOn = false;
        for (const OvGLCall& call : g_Calls)
            if ((call.m_Name == "enable" || call.m_Name == "disable") && call.m_Ints[0] == GLint(eArray))
                bOn = call.m_Name == "enable";
        return bOn;
    }
};

class DrawTestWindows : public OvWindowManagerBase
{
public:
    DrawTestWindows() { m_uiExtFlags |= Bnf_Static; }
};

// An animator node with skinning data.
class SkinnedAnimator : public OvSgAnimatorNodeStandIn, public OvSkinningAnimator
{
public:
    // The count comes from the inverse bind matrices alone, so a test must fill m_World with at
    // least as many entries.
    uint32_t GetBoneCount() const override { return uint32_t(m_InverseBind.size()); }
    const OvMatrix44* GetInverseBindMatrices() const override { return m_InverseBind.data(); }
    const OvMatrix44* GetBoneWorldMatrices(uint32_t) const override { return m_World.data(); }
    std::vector<OvMatrix44> m_InverseBind;
    std::vector<OvMatrix44> m_World;
};

// Wraps the floats as a block of four-component registers starting at uiFirst: 8 floats at
// register 10 cover registers 10 and 11. The record points into rData, so the vector must outlive
// it and must not grow afterwards.
FrameLinkRecord Block(uint32_t uiFirst, std::vector<float>& rData)
{
    return FrameLinkRecord{uiFirst, uint32_t(rData.size() / 4), rData.data(), nullptr};
}

class EntityDrawTest : public TextureTest
{
protected:
    // A skip or a failed ASSERT returns from here, but the framework still runs TearDown. That is
    // why m_bStarted is set last: until then TearDown leaves the GL and manager state alone and
    // calls only the base class.
    void SetUp() override
    {
        TextureTest::SetUp();
        std::string message;
        if (!OvGLTestContext::Acquire(message))
            GTEST_SKIP() << message;
        if (!m_pManager->GetNullWhite())
        {
            ASSERT_EQ(m_pManager->CreateRuntimeData(), 1);
        }
        // The static instance is pointed at the fixture's own manager, which dies with the
        // fixture, so the previous pointer is kept for TearDown to put back.
        m_pSavedWindows = OvWindowManagerBase::s_pInstance;
        OvWindowManagerBase::s_pInstance = &m_Windows;
        m_Windows.m_Graphics.m_uiGraphicsQuality = 3;
        // A fresh cache and no current instance record, so that nothing remembered from an earlier
        // test decides what this one sends to GL.
        OvGetGLMaterialState() = GLMaterialStateCache();
        OvSetCurrentInstanceRecord(nullptr);
        if (!OvGetShaderManager().GetEffectiveTable(1))
            OvGetShaderManager().BuildShaderDefinitionTables();
        m_pMaterials = OvMaterialManager::Get();
        ASSERT_NE(m_pMaterials, nullptr);
        m_uiSavedNormalMaps = m_pMaterials->m_uiEnableNormalMaps;
        m_bStarted = true;
    }
    // Undoes the shared state step by step: window, material switch, GL bindings and arrays,
    // shader tables, then the base class, and the window manager pointer last.
    void TearDown() override
    {
        if (m_bStarted)
        {
            if (m_pWindow)
            {
                // The forced material is dropped and the manager's pointer cleared before the
                // window is released, so neither refers to a node that may be gone.
                m_pWindow->SetForcedMaterial(nullptr);
                m_Windows.m_pCurrentWindow = nullptr;
                OvNodeBase::Release(m_pWindow);
            }
            m_pMaterials->m_uiEnableNormalMaps = m_uiSavedNormalMaps;
            OvSetCurrentInstanceRecord(nullptr);
            // Later tests draw with client memory and no buffers.
            OvGLEntryPoints& gl = OvGL();
            gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
            gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
            for (GLenum e : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY})
                gl.DisableClientState(e);
            // Each unit has its own texture coordinate array switch, so every one of the eight is
            // selected and turned off in turn. Unit 0 is selected again afterwards.
            for (uint32_t u = 0; u < 8; ++u)
            {
                gl.ClientActiveTexture(GL_TEXTURE0 + u);
                gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            gl.ClientActiveTexture(GL_TEXTURE0);
            // The instance lets go of its definition here, before the base TearDown runs.
            if (m_pInstance)
                m_pInstance->SetDefinition(nullptr);
            // Clearing and rebuilding gives the next test fresh definition tables, whatever
            // shaders this one looked up.
            OvGetShaderManager().Clear();
            OvGetShaderManager().BuildShaderDefinitionTables();
            RestoreMaterialGLState();
            OvGetGLMaterialState() = GLMaterialStateCache();
        }
        TextureTest::TearDown();
        // Restored only after the base TearDown, which therefore still runs with the fixture's
        // window manager in place.
        if (m_bStarted)
            OvWindowManagerBase::s_pInstance = m_pSavedWindows;
    }

    // A resource with uiVertices vertices and the given stream counts (positions,
    // normals, colours, texture coordinates, indices, skin indices, skin weights).
    OvResEntity* Resource(uint32_t uiVertices, uint32_t uiIndices, std::vector<uint32_t> counts)
    {
        auto* pResource = Hold(new OvResEntity);
        pResource->AddRef();
        pResource->m_uiVertexCount = uiVertices;
        pResource->m_uiIndexCount = uiIndices;
        // Kinds past the end of counts keep their streams as they are in a new resource: {1} makes
        // one position stream and nothing else.
        for (uint32_t uiKind = 0; uiKind < counts.size(); ++uiKind)
        {
            // Index streams are sized by the index count, the other kinds by the vertex count.
            // With 4 vertices and 6 indices a position stream takes 4 * 16 = 64 bytes and an index
            // stream 6 * 2 = 12. All bytes start at zero, so every index names vertex 0 until a
            // test writes its own.
            const size_t uiElements = uiKind == OV_STREAMS_INDEX ? uiIndices : uiVertices;
            pResource->m_aStreams[uiKind].assign(counts[uiKind],
                                                 std::vector<uint8_t>(uiElements * kOvStreamElementSize[uiKind], 0));
        }
        return pResource;
    }
    OvDefMaterialNode* Material(const char* pcName = "DrawTest")
    {
        auto* pMaterial = Hold(new OvDefMaterialNode);
        pMaterial->AddRef();
        pMaterial->SetName(pcName);
        // Each material starts from the same key word and basic state; apart from the name, tests
        // change only what they examine. The pixel test relies on this, since its two materials
        // must end up with one key and share one shader pair.
        pMaterial->m_Key.m_auiWords[0] = 0x6;
        pMaterial->m_BasicState_m_uiState = 0x849C65u;
        return pMaterial;
    }
    // Makes the window on first use and sets it as the current one, so only tests that force a
    // material have it. It does not go through Hold, which is why TearDown releases it by hand.
    OvSgWindowNode* Window()
    {
        if (!m_pWindow)
        {
            m_pWindow = new OvSgWindowNode;
            m_pWindow->AddRef();
            m_Windows.m_pCurrentWindow = m_pWindow;
        }
        return m_pWindow;
    }
    // Makes the definition and the instance on first use and names the instance as the owner of
    // m_Record. Call it before Entry(), which fills in the instance fields only when an instance
    // already exists.
    OvSgEntityNode* Instance()
    {
        if (!m_pInstance)
        {
            m_pDefinition = Hold(new OvDefEntityNode);
            m_pDefinition->AddRef();
            m_pDefinition->m_uiBaseFlags |= 1u << 25;
            m_pInstance = Hold(new OvSgEntityNode);
            m_pInstance->AddRef();
            m_pInstance->SetDefinition(m_pDefinition);
            m_Record.m_pOwner = m_pInstance;
        }
        return m_pInstance;
    }
    // An entry drawing the section of the resource.
    OvDisplayListEntry Entry(OvResEntity* pResource, OvEntitySection* pSection)
    {
        OvDisplayListEntry entry{};
        entry.m_pResource = pResource;
        entry.m_pPacket = pSection;
        // One is the neutral factor, so the colours a test checks come from its materials and its
        // instance alone.
        for (float& f : entry.m_afColourMul)
            f = 1.0f;
        if (m_pInstance)
        {
            entry.m_pInstanceRecord = &m_Record;
            entry.m_pInstance = m_pInstance;
        }
        return entry;
    }

    DrawTestWindows m_Windows;
    // The manager that was installed before SetUp, put back at the end of TearDown.
    OvNodeBase* m_pSavedWindows = nullptr;
    OvSgWindowNode* m_pWindow = nullptr;
    OvMaterialManager* m_pMaterials = nullptr;
    uint32_t m_uiSavedNormalMaps = 1;
    OvDefEntityNode* m_pDefinition = nullptr;
    OvSgEntityNode* m_pInstance = nullptr;
    // Entries made by Entry() point at this record, so it is a member and lives as long as the
    // test body does.
    OvEntityConstantSet m_Record;
    // True only once SetUp has run to its end; it tells TearDown whether there is anything to
    // undo.
    bool m_bStarted = false;
};

// Copies the first uiBytes of a buffer, which must be at least that long. If the mapping fails the
// result stays all zero, so the comparison in the test fails instead of reading through null. The
// target is left with no buffer bound.
std::vector<uint8_t> ReadBuffer(GLenum eTarget, uint32_t uiName, size_t uiBytes)
{
    OvGLEntryPoints& gl = OvGL();
    gl.BindBufferARB(eTarget, uiName);
    std::vector<uint8_t> bytes(uiBytes);
    if (const void* p = gl.MapBufferARB(eTarget, GL_READ_ONLY_ARB))
    {
        std::memcpy(bytes.data(), p, uiBytes);
        gl.UnmapBufferARB(eTarget);
    }
    gl.BindBufferARB(eTarget, 0);
    return bytes;
}
}  // namespace

// --- Layout and client arrays ------------------------------------------------------------------

TEST_F(EntityDrawTest, TheVertexLayoutAndItsClientArraysFollowTheStreams)
{
    struct Case
    {
        const char* m_pcWhat;
        std::vector<uint32_t> m_Counts;   // positions, normals, colours, uvs, indices, skin indices, skin weights
        uint32_t m_uiNormalMaps;
        uint32_t m_uiStride;
        bool m_bSecondary;
        int64_t m_iFirstUvUnit;           // -1: none
        bool m_bTangent;
        bool m_bSkin;
    };
    // Positions and normals take 12 bytes, a colour 4, a texture coordinate set 8, a tangent 16,
    // skin indices 8 and weights 16. The second normal stream is the tangent: with normal maps off
    // it takes no room, with them on it adds 16 bytes and moves the first texture coordinate set
    // to unit 1. Skin indices without weights still take their 8 bytes, but no array reads them.
    const Case aCases[] = {
        {"one colour stream", {1, 1, 1, 1, 1}, 1, 12 + 12 + 4 + 8, false, 0, false, false},
        {"two colour streams", {1, 1, 2, 1, 1}, 1, 12 + 12 + 8 + 8, true, 0, false, false},
        {"two normals, normal maps off", {1, 2, 1, 2, 1}, 0, 12 + 12 + 4 + 16, false, 0, false, false},
        {"two normals, normal maps on", {1, 2, 1, 2, 1}, 1, 12 + 12 + 4 + 16 + 16, false, 1, true, false},
        {"skin indices without weights", {1, 1, 0, 1, 1, 1, 0}, 1, 12 + 12 + 8 + 8, false, 0, false, false},
        {"skin indices and weights", {1, 1, 0, 1, 1, 1, 1}, 1, 12 + 12 + 8 + 8 + 16, false, 0, false, true},
        {"nothing but positions", {1}, 1, 12, false, -1, false, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        m_pMaterials->m_uiEnableNormalMaps = c.m_uiNormalMaps;
        OvResEntity* pResource = Resource(4, 6, c.m_Counts);
        // Built anew in each round, so every case starts with an empty record and ends with the
        // driver's entry points back in place.
        GeometryRecorder recorder;
        OvGLResEntity::CreateBuffers(*pResource);
        EXPECT_EQ(pResource->m_uiVertexStride, c.m_uiStride);
        // Creating the buffers makes calls of its own; only those of SetVertexArrays are to be
        // examined below.
        g_Calls.clear();
        OvGLResEntity::SetVertexArrays(*pResource);
        const int64_t iStride = c.m_uiStride;

        const std::vector<OvGLCall> vertex = GeometryRecorder::Named("vertex");
        ASSERT_EQ(vertex.size(), 1u);
        // Three floats at offset 0: the fourth component of a stored position does not reach the
        // buffer.
        EXPECT_EQ(vertex[0].m_Ints, (std::vector<int64_t>{3, GL_FLOAT, iStride, 0}));
        EXPECT_EQ(GeometryRecorder::LastEnabled(GL_SECONDARY_COLOR_ARRAY), c.m_bSecondary);
        if (c.m_bSecondary)
        {
            // The second colour's slot follows the first, three bytes read.
            const std::vector<OvGLCall> colour = GeometryRecorder::Named("colour");
            const std::vector<OvGLCall> secondary = GeometryRecorder::Named("secondary");
            ASSERT_EQ(secondary.size(), 1u);
            EXPECT_EQ(secondary[0].m_Ints,
                      (std::vector<int64_t>{3, GL_UNSIGNED_BYTE, iStride, colour[0].m_Ints[3] + 4}));
        }
        const std::vector<GeometryRecorder::Unit> units = GeometryRecorder::Units();
        // Unit 0 carries the tangent when there is one and otherwise the first texture coordinate
        // set. With positions only it must stay off.
        EXPECT_EQ(units[0].m_bEnabled, c.m_bTangent || c.m_iFirstUvUnit == 0);
        if (c.m_bTangent)
        {
            // The tangent is four floats after position, normal and one colour: 12 + 12 + 4 = 28.
            EXPECT_EQ(units[0].m_Pointer, (std::vector<int64_t>{4, GL_FLOAT, iStride, 28}));
        }
        // The value -1 means the case has no texture coordinates, and it must not be used as an
        // index.
        if (c.m_iFirstUvUnit >= 0)
        {
            ASSERT_FALSE(units[c.m_iFirstUvUnit].m_Pointer.empty());
            EXPECT_EQ(units[c.m_iFirstUvUnit].m_Pointer[0], 2);
            EXPECT_TRUE(units[c.m_iFirstUvUnit].m_bEnabled);
        }
        EXPECT_EQ(units[6].m_bEnabled, c.m_bSkin);
        EXPECT_EQ(units[7].m_bEnabled, c.m_bSkin);
        if (c.m_bSkin)
        {
            // This case has no colours, so the skin indices follow position, normal and one
            // texture coordinate set: 12 + 12 + 8 = 32. They are four shorts, 8 bytes, which puts
            // the weights at 40.
            EXPECT_EQ(units[6].m_Pointer, (std::vector<int64_t>{4, GL_SHORT, iStride, 32}));
            EXPECT_EQ(units[7].m_Pointer, (std::vector<int64_t>{4, GL_FLOAT, iStride, 40}));
        }
    }
}

TEST_F(EntityDrawTest, BuffersAreMadeOnceWithTheirUsageAndUploadSendsThemAgain)
{
    OvResEntity* pStatic = Resource(8, 36, {1, 1, 1, 1, 1});
    OvResEntity* pDynamic = Resource(8, 36, {1, 1, 1, 1, 1});
    // Set before the buffers are made, because the usage is chosen at that point: this flag turns
    // the vertex buffer dynamic.
    pDynamic->m_uiResourceFlags |= OV_RES_ENTITY_RUNTIME;
    GeometryRecorder recorder;
    OvGLResEntity::CreateBuffers(*pStatic);
    OvGLResEntity::CreateBuffers(*pDynamic);
    EXPECT_EQ(pStatic->m_uiVertexStride, 36u) << "the cube of a runtime entity: position, normal, colour, uv";
    const std::vector<OvGLCall> data = GeometryRecorder::Named("bufferdata");
    // Two resources with a vertex and an index buffer each give four uploads, in the order vertex
    // then index for each resource.
    ASSERT_EQ(data.size(), 4u);
    // 8 vertices of 36 bytes make 288 bytes. The index buffer below holds 36 indices of 2 bytes,
    // which makes 72.
    EXPECT_EQ(data[0].m_Ints, (std::vector<int64_t>{GL_ARRAY_BUFFER_ARB, 8 * 36, GL_STATIC_DRAW_ARB}));
    EXPECT_EQ(data[1].m_Ints, (std::vector<int64_t>{GL_ELEMENT_ARRAY_BUFFER_ARB, 72, GL_STATIC_DRAW_ARB}));
    EXPECT_EQ(data[2].m_Ints[2], GL_DYNAMIC_DRAW_ARB);
    EXPECT_EQ(data[3].m_Ints[2], GL_STATIC_DRAW_ARB) << "indices are always static";

    const uint32_t uiName = pStatic->m_uiVertexBuffer;
    OvGLResEntity::CreateBuffers(*pStatic);
    EXPECT_EQ(pStatic->m_uiVertexBuffer, uiName);
    EXPECT_EQ(GeometryRecorder::Named("bufferdata").size(), 4u) << "existing buffers are not made again";

    // A re-upload sends changed positions.
    float afPosition[4] = {5.0f, 6.0f, 7.0f, 0.0f};
    // The stream in client memory changes first; the buffer sees the new position only through
    // UploadGeometry, which fills the same buffer name again.
    std::memcpy(pStatic->m_aStreams[OV_STREAMS_POSITION][0].data(), afPosition, sizeof(afPosition));
    OvGLResEntity::UploadGeometry(*pStatic);
    EXPECT_EQ(pStatic->m_uiVertexBuffer, uiName);
    // Twelve bytes are exactly the position of vertex 0, since positions come first in the layout.
    const std::vector<uint8_t> bytes = ReadBuffer(GL_ARRAY_BUFFER_ARB, uiName, 12);
    float afRead[3];
    std::memcpy(afRead, bytes.data(), sizeof(afRead));
    EXPECT_EQ(afRead[0], 5.0f);
    EXPECT_EQ(afRead[2], 7.0f);
}

TEST_F(EntityDrawTest, TheFillReordersColoursWidensSkinIndicesAndCopiesIndices)
{
    // Without this switch the tangent would be left out of the buffer, and every offset after the
    // colours would move down by 16.
    m_pMaterials->m_uiEnableNormalMaps = 1;
    OvResEntity* pResource = Resource(2, 3, {1, 2, 2, 1, 1, 1, 1});
    // Vertex 1: colour 0 stored blue 1, green 2, red 3, alpha 4; colour 1 10..13;
    // tangent 0.5..; skin indices -1, 2, 3, 4; weights 0.25 each.
    const uint8_t aucColour0[4] = {1, 2, 3, 4};
    const uint8_t aucColour1[4] = {10, 11, 12, 13};
    // All test values go to vertex 1, so a wrong element size or stride shows up as well. A colour
    // is 4 bytes, so vertex 1 starts at 4; tangents and weights are 16 bytes, so theirs starts at
    // 16.
    std::memcpy(pResource->m_aStreams[OV_STREAMS_COLOUR][0].data() + 4, aucColour0, 4);
    std::memcpy(pResource->m_aStreams[OV_STREAMS_COLOUR][1].data() + 4, aucColour1, 4);
    const float afTangent[4] = {0.5f, 0.25f, 0.125f, -1.0f};
    std::memcpy(pResource->m_aStreams[OV_STREAMS_NORMAL][1].data() + 16, afTangent, 16);
    // The negative index shows that widening keeps the sign: as a short it must read -1 and not
    // 255.
    const int8_t acSkin[4] = {-1, 2, 3, 4};
    std::memcpy(pResource->m_aStreams[OV_STREAMS_SKIN_INDEX][0].data() + 4, acSkin, 4);
    const float afWeights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    std::memcpy(pResource->m_aStreams[OV_STREAMS_SKIN_WEIGHT][0].data() + 16, afWeights, 16);
    const uint16_t auiIndices[3] = {1, 0, 1};
    std::memcpy(pResource->m_aStreams[OV_STREAMS_INDEX][0].data(), auiIndices, 6);

    OvGLResEntity::CreateBuffers(*pResource);
    // The sum is 80 bytes. Within a vertex the colours start at 24, the tangent at 32, the texture
    // coordinates at 48, the skin indices at 56 and the weights at 64, which are the offsets read
    // below.
    const uint32_t uiStride = 12 + 12 + 8 + 16 + 8 + 8 + 16;
    ASSERT_EQ(pResource->m_uiVertexStride, uiStride);
    const std::vector<uint8_t> vertices = ReadBuffer(GL_ARRAY_BUFFER_ARB, pResource->m_uiVertexBuffer, 2 * uiStride);
    const uint8_t* v1 = vertices.data() + uiStride;
    // The first and third byte of each colour trade places and the second and fourth stay: 1, 2,
    // 3, 4 becomes 3, 2, 1, 4. GL reads unsigned bytes as red, green, blue, alpha, while the
    // streams store blue first.
    EXPECT_EQ(std::vector<uint8_t>(v1 + 24, v1 + 32), (std::vector<uint8_t>{3, 2, 1, 4, 12, 11, 10, 13}));
    float afRead[4];
    std::memcpy(afRead, v1 + 32, 16);
    EXPECT_EQ(afRead[3], -1.0f);
    int16_t asSkin[4];
    std::memcpy(asSkin, v1 + 56, 8);
    EXPECT_EQ(std::vector<int16_t>(asSkin, asSkin + 4), (std::vector<int16_t>{-1, 2, 3, 4}));
    std::memcpy(afRead, v1 + 64, 16);
    EXPECT_EQ(afRead[2], 0.25f);
    const std::vector<uint8_t> indices = ReadBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, pResource->m_uiIndexBuffer, 6);
    EXPECT_EQ(std::memcmp(indices.data(), auiIndices, 6), 0);

    OvEntityBox box = OvEntityBox::MakeEmpty();
    // Two positions of four floats, the fourth not being part of the box: (1, -2, 3) and (-4, 5,
    // 6) give the minimum (-4, -2, 3) and the maximum (1, 5, 6). The bounds come from the streams
    // in client memory, so no upload is needed after this change.
    const float afPositions[8] = {1, -2, 3, 0, -4, 5, 6, 0};
    std::memcpy(pResource->m_aStreams[OV_STREAMS_POSITION][0].data(), afPositions, sizeof(afPositions));
    pResource->ComputeBounds(box);
    EXPECT_EQ(box.m_LocalMin.x, -4.0f);
    EXPECT_EQ(box.m_LocalMin.y, -2.0f);
    EXPECT_EQ(box.m_LocalMin.z, 3.0f);
    EXPECT_EQ(box.m_WorldMin.x, -4.0f) << "both pairs take the same values";
    EXPECT_EQ(box.m_WorldMax.y, 5.0f);
    EXPECT_EQ(box.m_LocalMax.z, 6.0f);
}

TEST_F(EntityDrawTest, ArraysFollowTheLayoutTheBufferHoldsUntilTheNextUpload)
{
    // Two normal streams filled with the tangent part; then normal maps are switched off.
    m_pMaterials->m_uiEnableNormalMaps = 1;
    OvResEntity* pResource = Resource(4, 6, {1, 2, 1, 1, 1});
    GeometryRecorder recorder;
    OvGLResEntity::CreateBuffers(*pResource);
    ASSERT_EQ(pResource->m_uiVertexStride, 12u + 12u + 4u + 16u + 8u);
    // Switched after the buffer was filled. Were the arrays set by the current switch, they would
    // read the 52-byte vertices with the offsets of a 36-byte layout.
    m_pMaterials->m_uiEnableNormalMaps = 0;
    g_Calls.clear();
    OvGLResEntity::SetVertexArrays(*pResource);
    std::vector<GeometryRecorder::Unit> units = GeometryRecorder::Units();
    EXPECT_EQ(units[0].m_Pointer, (std::vector<int64_t>{4, GL_FLOAT, 52, 28})) << "the tangent the buffer holds";
    // The first texture coordinate set stays on unit 1, after the tangent: 28 + 16 = 44.
    EXPECT_EQ(units[1].m_Pointer, (std::vector<int64_t>{2, GL_FLOAT, 52, 44}));

    // The upload rewrites the buffer in the new layout, at the new size.
    g_Calls.clear();
    OvGLResEntity::UploadGeometry(*pResource);
    EXPECT_EQ(pResource->m_uiVertexStride, 36u);
    const std::vector<OvGLCall> data = GeometryRecorder::Named("bufferdata");
    // One upload only: the indices do not depend on the vertex layout, and the vertex buffer alone
    // is sent again.
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].m_Ints, (std::vector<int64_t>{GL_ARRAY_BUFFER_ARB, 4 * 36, GL_STATIC_DRAW_ARB}));
    g_Calls.clear();
    OvGLResEntity::SetVertexArrays(*pResource);
    units = GeometryRecorder::Units();
    // Without the tangent the texture coordinates move up to offset 28 and back to unit 0, and
    // unit 1 is no longer read.
    EXPECT_EQ(units[0].m_Pointer, (std::vector<int64_t>{2, GL_FLOAT, 36, 28}));
    EXPECT_TRUE(units[0].m_bEnabled);
    EXPECT_FALSE(units[1].m_bEnabled);
}

TEST_F(EntityDrawTest, ARuntimeCubeHasStride36DynamicVerticesAndDrawsItsThirtySixIndices)
{
    OvGLRenderBackEnd backEnd;
    // Installed first, so that the definition's UploadGeometry below goes through the GL back-end
    // and makes real buffers.
    OvSetRenderBackEnd(&backEnd);
    struct CubeDefinition : OvDefRuntimeEntityNode
    {
    };
    auto* pDef = new CubeDefinition;
    pDef->AddRef();
    auto* pResource = new OvResEntity;
    pResource->m_uiResourceFlags |= OV_RES_ENTITY_RUNTIME;
    // The test takes no reference of its own on the resource. It belongs to the definition from
    // here on, so releasing the definition at the end lets the resource go too.
    pDef->SetAssociatedNode(pResource);
    pDef->SetVertexCount(8);
    pDef->SetIndexCount(36);
    pDef->CreatePositionStreams(1);
    pDef->CreateNormalStreams(1);
    pDef->CreateColourStreams(1);
    pDef->CreateUvStreams(1);
    pDef->CreateIndexStreams(1);
    // The five lists are the position, normal, colour, texture coordinate and index streams
    // created above. Zeroing them gives every index the value 0, a valid vertex, so the real draw
    // call stays inside the buffer.
    for (uint32_t uiList = 0; uiList < 5; ++uiList)
        std::fill(pResource->m_aStreams[uiList][0].begin(), pResource->m_aStreams[uiList][0].end(), uint8_t(0));
    pResource->SetSections({OvEntitySection::MakeInitial()});
    // Kind 3 is a triangle list: from index 0, 12 triangles use all 36 indices.
    OvEntityPacket* pPacket = pResource->AddPacket(0, Material(), 3, 0, 12);
    pPacket->m_uiVertexSpan = 7;

    GeometryRecorder recorder;
    pDef->UploadGeometry();
    EXPECT_EQ(pResource->m_uiVertexStride, 36u) << "position, normal, one colour, one texture-coordinate set";
    const std::vector<OvGLCall> data = GeometryRecorder::Named("bufferdata");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].m_Ints, (std::vector<int64_t>{GL_ARRAY_BUFFER_ARB, 8 * 36, GL_DYNAMIC_DRAW_ARB}));
    EXPECT_EQ(data[1].m_Ints, (std::vector<int64_t>{GL_ELEMENT_ARRAY_BUFFER_ARB, 72, GL_STATIC_DRAW_ARB}));
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));
    backEnd.DrawPacket(&entry, nullptr);
    const std::vector<OvGLCall> draws = GeometryRecorder::Named("draw");
    ASSERT_EQ(draws.size(), 1u);
    // The last vertex passed is the first vertex plus the span plus one: 0 + 7 + 1 = 8.
    EXPECT_EQ(draws[0].m_Ints, (std::vector<int64_t>{GL_TRIANGLES, 0, 8, 36, GL_UNSIGNED_SHORT, 0}));
    OvNodeBase::Release(pDef);
    // Releasing alone is not enough to see the delete; the deferred work has to be run while the
    // recorder still lives.
    m_App.FlushDeferred();
    EXPECT_EQ(GeometryRecorder::Named("deletebuffers").size(), 1u) << "a runtime resource gives its buffers back";
}

// --- Drawing ----------------------------------------------------------------------------------

TEST_F(EntityDrawTest, BlocksAreStagedRecordThenRenderBlockThenEntryAndFlushedPerPacket)
{
    OvResEntity* pResource = Resource(4, 12, {1, 0, 0, 0, 1});
    OvDefMaterialNode* pMaterial = Material();
    std::vector<OvEntitySection> sections{OvEntitySection::MakeInitial()};
    pResource->SetSections(sections);
    // Two packets of one triangle each, starting at indices 0 and 3. Both use the same material,
    // so the blocks are the only thing under test.
    pResource->AddPacket(0, pMaterial, 3, 0, 1);
    pResource->AddPacket(0, pMaterial, 3, 3, 1);
    Instance();

    // Vertex registers 10-12 and fragment registers 20-22, each level overlapping the
    // one before by a register: the later level must win.
    std::vector<float> recordV(8, 1.0f), blockV(8, 2.0f), entryV(4, 3.0f);
    std::vector<float> recordF(8, 1.0f), blockF(8, 2.0f), entryF(4, 3.0f);
    FrameLinkRecord aBlocks[6] = {Block(10, recordV), Block(11, blockV), Block(12, entryV),
                                  Block(20, recordF), Block(21, blockF), Block(22, entryF)};
    // Each list holds a single block, so both of its ends point at the same record.
    OvShaderConstantList recordVertex{&aBlocks[0], &aBlocks[0]}, blockVertex{&aBlocks[1], &aBlocks[1]};
    OvShaderConstantList recordFragment{&aBlocks[3], &aBlocks[3]}, blockFragment{&aBlocks[4], &aBlocks[4]};
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));
    entry.m_pRecordVertex = &recordVertex;
    entry.m_pRecordFragment = &recordFragment;
    entry.m_pBlockVertex = &blockVertex;
    entry.m_pBlockFragment = &blockFragment;
    entry.m_VertexConstants = {&aBlocks[2], &aBlocks[2]};
    entry.m_Constants = {&aBlocks[5], &aBlocks[5]};

    GeometryRecorder recorder;
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    ASSERT_EQ(GeometryRecorder::Named("draw").size(), 2u);
    EXPECT_EQ(OvGetCurrentInstanceRecord(), &m_Record);
    EXPECT_EQ(OvGetCurrentEntityResource(), pResource);
    OvGLEntryPoints& gl = OvGL();
    // Register 10 must hold 1 from the record, register 11 must hold 2 because the render block
    // overwrote the record, and register 12 must hold 3 from the entry. The values are read back
    // from GL, so they also show that the staged registers were really sent.
    for (uint32_t r = 10; r <= 12; ++r)
    {
        float af[4] = {};
        gl.GetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, r, af);
        EXPECT_EQ(af[0], float(r - 9)) << "vertex register " << r;
        gl.GetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, r + 10, af);
        EXPECT_EQ(af[0], float(r - 9)) << "fragment register " << r + 10;
    }
    // No dirty range may remain: one left here would mean staged registers that the last packet
    // was drawn without.
    EXPECT_EQ(VertexProgramDirtyRanges.m_uiCount, 0u) << "flushed before each packet";
    EXPECT_EQ(FragmentProgramDirtyRanges.m_uiCount, 0u);
}

TEST_F(EntityDrawTest, EachPacketDrawsItsRangeWithTheModeOfItsKind)
{
    OvResEntity* pResource = Resource(64, 200, {1, 0, 0, 0, 1});
    OvDefMaterialNode* pMaterial = Material();
    OvDefMaterialNode* pInvisible = Material("Invisible");
    // A colour multiply and add that both have zero alpha can give nothing visible, and the bind
    // then refuses the material.
    pInvisible->ColourMul.a = 0.0f;
    pInvisible->ColourAdd.a = 0.0f;
    pResource->SetSections({OvEntitySection::MakeInitial()});
    struct Case
    {
        uint32_t m_uiKind, m_uiCount;
        OvDefMaterialNode* m_pMaterial;
        int64_t m_iMode, m_iIndices;   // m_iMode -1: not drawn
    };
    // Five primitives need 5 indices as points, 10 as separate lines, 6 as a line strip, 15 as
    // separate triangles and 7 as a strip or fan. In the last row 100 triangles from index 10
    // would end at 310, past the 200 indices of the resource.
    const Case aCases[] = {
        {0, 5, pMaterial, GL_POINTS, 5},
        {1, 5, pMaterial, GL_LINES, 10},
        {2, 5, pMaterial, GL_LINE_STRIP, 6},
        {3, 5, pMaterial, GL_TRIANGLES, 15},
        {4, 5, pMaterial, GL_TRIANGLE_STRIP, 7},
        {5, 5, pMaterial, GL_TRIANGLE_FAN, 7},
        {3, 0, pMaterial, -1, 0},            // no primitives
        {9, 5, pMaterial, -1, 0},            // a kind past the six modes
        {3, 5, pInvisible, -1, 0},           // the bind refuses
        {3, 5, nullptr, -1, 0},              // no material
        {3, 100, pMaterial, -1, 0},          // indices past the resource's
    };
    for (const Case& c : aCases)
    {
        // All cases become packets of one section, so a single Draw shows that a refused packet
        // does not stop the ones after it.
        OvEntityPacket* pPacket = pResource->AddPacket(0, c.m_pMaterial, c.m_uiKind, 10, c.m_uiCount);
        pPacket->m_uiFirstVertex = 3;
        pPacket->m_uiVertexSpan = 20;
    }
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));
    GeometryRecorder recorder;
    ::testing::internal::CaptureStderr();
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    ::testing::internal::GetCapturedStderr();
    const std::vector<OvGLCall> draws = GeometryRecorder::Named("draw");
    size_t uiDraw = 0;
    for (const Case& c : aCases)
    {
        if (c.m_iMode < 0)
            continue;
        ASSERT_LT(uiDraw, draws.size());
        // First index 10 is byte offset 20, and the vertex range runs from 3 to 3 + 20 + 1 = 24.
        // The offset also shows an index buffer in use although the test never called
        // CreateBuffers: Draw makes the buffers itself.
        EXPECT_EQ(draws[uiDraw].m_Ints,
                  (std::vector<int64_t>{c.m_iMode, 3, 3 + 20 + 1, c.m_iIndices, GL_UNSIGNED_SHORT, 20}))
            << "kind " << c.m_uiKind;
        ++uiDraw;
    }
    // No draws may be left over, so each refused packet issued none. The counter of the resource
    // likewise counts issued draws only, six here.
    EXPECT_EQ(draws.size(), uiDraw);
    EXPECT_EQ(pResource->m_uiDrawCount, uiDraw);
}

TEST_F(EntityDrawTest, TheInstanceOverrideOfAPacketsSlotIsBoundBeforeItsOwnMaterial)
{
    OvResEntity* pResource = Resource(4, 6, {1, 0, 0, 0, 1});
    OvDefMaterialNode* pOwn = Material("Own");
    OvDefMaterialNode* pInvisibleBase = Material("InvisibleBase");
    pInvisibleBase->ColourMul.a = 0.0f;
    pInvisibleBase->ColourAdd.a = 0.0f;
    pResource->SetSections({OvEntitySection::MakeInitial()});
    pResource->AddPacket(0, pOwn, 3, 0, 2);
    OvSgEntityNode* pInstance = Instance();
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));

    GeometryRecorder recorder;
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    EXPECT_EQ(GeometryRecorder::Named("draw").size(), 1u) << "no override: the packet's own material";

    // An override for slot 0 whose base material is invisible: its bind refuses.
    OvMaterialOverrideEntry overrideEntry;
    overrideEntry.m_pMaterial = pInvisibleBase;
    // One set with one entry, which is the override for the packet's slot 0.
    pInstance->m_OverrideSets = {{overrideEntry}};
    pInstance->m_OverrideFlagBytes = {0};
    // Taken after the entry was stored, so the comparison at the end shows only what the draw
    // itself added and gave back.
    const uint32_t uiReferences = pInvisibleBase->m_uiRefCount;
    g_Calls.clear();
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    // Nothing is drawn at all: when the override refuses, the packet does not fall back to its own
    // visible material.
    EXPECT_TRUE(GeometryRecorder::Named("draw").empty());
    pInstance->m_OverrideSets.clear();   // held no reference
    EXPECT_EQ(pInvisibleBase->m_uiRefCount, uiReferences) << "the scratch override let its material go";
}

TEST_F(EntityDrawTest, TheForcedMaterialWinsOverTheEntryOverrideAndGlowSubDrawsWithMultiplyZeroAddOne)
{
    OvResEntity* pResource = Resource(4, 12, {1, 0, 0, 0, 1});
    OvDefMaterialNode* pOwn = Material("Own");
    OvDefMaterialNode* pEntryOverride = Material("EntryOverride");
    // The fixture's materials differ by name alone, so the special treatment of the glow and
    // shadow-map materials below depends on these exact names.
    OvDefMaterialNode* pGlowSub = Material("Ov_Material_Glow_Sub");
    pResource->SetSections({OvEntitySection::MakeInitial()});
    pResource->AddPacket(0, pOwn, 3, 0, 2);
    pResource->AddPacket(0, pOwn, 9, 0, 2);   // a kind past the six modes: never drawn on this path either
    pResource->AddPacket(0, pOwn, 3, 6, 2);
    Instance();
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));
    entry.m_pMaterial = pEntryOverride;

    GeometryRecorder recorder;
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    EXPECT_EQ(GeometryRecorder::Named("draw").size(), 2u);
    // The cached shader pointer is filled in by a bind, so it serves as a mark of which material
    // was used.
    EXPECT_NE(pEntryOverride->m_pCachedShader, nullptr) << "the entry's override was bound";
    EXPECT_EQ(pOwn->m_pCachedShader, nullptr) << "the packets' own material was not";

    // The entry keeps its own override, so both are set at once and the window's forced material
    // has to win.
    Window()->SetForcedMaterial(pGlowSub);
    g_Calls.clear();
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    EXPECT_EQ(GeometryRecorder::Named("draw").size(), 2u);
    // The draw writes these colours into the forced material itself. A multiply of zero and an add
    // of one turn any shaded colour c into c * 0 + 1, which is plain white.
    EXPECT_EQ(pGlowSub->ColourMul, OvfRGBA(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pGlowSub->ColourAdd, OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    for (int i = 0; i < 4; ++i)
    {
        // Fragment register 29 takes the multiply and register 30 the add, so the constants staged
        // for the shader agree with the material.
        EXPECT_EQ(FragmentProgramParameters[29][i], 0.0f);
        EXPECT_EQ(FragmentProgramParameters[30][i], 1.0f);
    }
}

TEST_F(EntityDrawTest, GlowAddTakesTheInstanceAndPacketGlowColours)
{
    OvResEntity* pResource = Resource(4, 6, {1, 0, 0, 0, 1});
    OvDefMaterialNode* pOwn = Material("Own");
    pOwn->GlowColourMul = OvfRGBA(0.5f, 0.5f, 1.0f, 1.0f);
    pOwn->GlowColourAdd = OvfRGBA(0.25f, 0.0f, 0.0f, 0.0f);
    OvDefMaterialNode* pGlowAdd = Material("Ov_Material_Glow_Add");
    pResource->SetSections({OvEntitySection::MakeInitial()});
    pResource->AddPacket(0, pOwn, 3, 0, 2);
    OvSgEntityNode* pInstance = Instance();
    pInstance->m_State.m_Colours.GlowColourMul = OvVector4(0.5f, 1.0f, 1.0f, 1.0f);
    pInstance->m_State.m_Colours.GlowColourAdd = OvVector4(0.0f, 0.5f, 0.0f, 0.0f);
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));
    Window()->SetForcedMaterial(pGlowAdd);

    GeometryRecorder recorder;
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    EXPECT_EQ(GeometryRecorder::Named("draw").size(), 1u);
    EXPECT_EQ(pGlowAdd->GlowColourMul, OvfRGBA(0.5f, 1.0f, 1.0f, 1.0f)) << "the instance's glow colours";
    // The multiplies combine by product: red is 0.5 * 0.5 = 0.25 and green 1.0 * 0.5 = 0.5. The
    // adds below combine by a plain sum, unscaled by either multiply: 0 + 0.25 for red and 0.5 + 0
    // for green.
    EXPECT_EQ(pGlowAdd->ColourMul, OvfRGBA(0.25f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(pGlowAdd->ColourAdd, OvfRGBA(0.25f, 0.5f, 0.0f, 0.0f));
}

TEST_F(EntityDrawTest, ToShadowMapTakesThePacketsParticleTypeAndEffectAttribute)
{
    OvResEntity* pResource = Resource(4, 6, {1, 0, 0, 0, 1});
    OvDefMaterialNode* pOwn = Material("Own");
    // Only the low four bits are replaced; the other bits of the word keep their values. The
    // shadow material is given neither this type nor the attribute below, so finding them there
    // proves that the draw copied them from the packet's own material.
    pOwn->m_uiParticleWord = (pOwn->m_uiParticleWord & ~0xFu) | 3u;
    pOwn->m_ConstantBlock.m_VsEffectAttribute[2] = 9.0f;
    OvDefMaterialNode* pShadow = Material("Ov_Material_ToShadowMap");
    pResource->SetSections({OvEntitySection::MakeInitial()});
    pResource->AddPacket(0, pOwn, 3, 0, 2);
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));
    // The material comes in through the entry here, without a window or an instance, so the copy
    // must not depend on a forced material.
    entry.m_pMaterial = pShadow;

    GeometryRecorder recorder;
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    EXPECT_EQ(GeometryRecorder::Named("draw").size(), 1u);
    EXPECT_EQ(pShadow->m_uiParticleWord & 0xFu, 3u);
    EXPECT_EQ(pShadow->m_ConstantBlock.m_VsEffectAttribute[2], 9.0f);
}

// --- Skinning palette ------------------------------------------------------------------------------

TEST_F(EntityDrawTest, ThePaletteWritesBoneMatricesIdentityPastTheBonesAndLeavesEmptySlots)
{
    OvResEntity* pResource = Resource(4, 6, {1, 0, 0, 0, 1});
    OvSgEntityNode* pInstance = Instance();
    auto* pAnimator = Hold(new SkinnedAnimator);
    pAnimator->AddRef();
    // Two simple matrices whose product shows both parts: the scale leaves 2 at row 0, column 0,
    // and the move leaves 5 at row 3, column 1.
    OvMatrix44 scale = OvMatrix44::Identity;
    scale.m[0][0] = 2.0f;
    OvMatrix44 move = OvMatrix44::Identity;
    move.m[3][1] = 5.0f;
    pAnimator->m_InverseBind = {OvMatrix44::Identity, scale};
    pAnimator->m_World = {OvMatrix44::Identity, move};
    // The animator is given to the upload only as a child of the instance, which is where its
    // bones have to be found.
    pInstance->AddChild(pAnimator);

    // Slots: bone 1, empty, bone 7 (past the two bones).
    const uint8_t aucPalette[3] = {1, OV_SKIN_PALETTE_EMPTY_SLOT, 7};
    OvEntitySection section = OvEntitySection::MakeInitial();
    section.m_pPalette = aucPalette;
    section.m_uiPaletteLength = 3;
    // A marker value: slot 1 must leave it standing, while slot 2 must overwrite the same marker
    // in register 111 with the identity.
    for (float& f : VertexProgramParameters[107])
        f = 42.0f;
    for (float& f : VertexProgramParameters[111])
        f = 42.0f;
    OvGLResEntity::UploadSkinningPalette(*pResource, section, pInstance);
    // The inverse bind matrix comes first and the bone's world matrix second. Each slot fills four
    // registers from 103 on, one row each, so slot 0 ends at 106 and slots 1 and 2 start at 107
    // and 111.
    const OvMatrix44 expected = scale * move;
    EXPECT_EQ(std::memcmp(VertexProgramParameters[103], &expected.m[0][0], 64), 0);
    EXPECT_EQ(VertexProgramParameters[103][0], 2.0f);
    EXPECT_EQ(VertexProgramParameters[106][1], 5.0f);
    EXPECT_EQ(VertexProgramParameters[107][0], 42.0f) << "an empty slot leaves its registers";
    EXPECT_EQ(std::memcmp(VertexProgramParameters[111], &OvMatrix44::Identity.m[0][0], 64), 0);

    // A palette longer than the registers hold: 38 entries (103-254), reported once.
    std::vector<uint8_t> longPalette(60, 0);
    section.m_pPalette = longPalette.data();
    section.m_uiPaletteLength = 60;
    VertexProgramParameters[255][0] = 42.0f;
    ::testing::internal::CaptureStderr();
    OvGLResEntity::UploadSkinningPalette(*pResource, section, pInstance);
    // Run a second time to check the report: the first and the last position of the text in the
    // log must be the same, so it was written once.
    OvGLResEntity::UploadSkinningPalette(*pResource, section, pInstance);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(VertexProgramParameters[254][3], 1.0f) << "entry 37 is written";
    EXPECT_EQ(VertexProgramParameters[255][0], 42.0f);
    EXPECT_NE(log.find("60 bones"), std::string::npos);
    EXPECT_EQ(log.find("60 bones"), log.rfind("60 bones"));
    pAnimator->RemoveFromTree(1, 1);
}

// --- Through the back-end -------------------------------------------------------------------------

TEST_F(EntityDrawTest, TheGLBackEndDrawsEntriesUploadsAndDeletesTheBuffers)
{
    OvGLRenderBackEnd backEnd;
    OvSetRenderBackEnd(&backEnd);
    OvResEntity* pResource = Resource(4, 6, {1, 0, 0, 0, 1});
    pResource->SetSections({OvEntitySection::MakeInitial()});
    pResource->AddPacket(0, Material(), 3, 0, 2);
    GeometryRecorder recorder;
    // No buffers exist yet at this point; the upload has to make them.
    pResource->UploadGeometry();
    EXPECT_NE(pResource->m_uiVertexBuffer, 0u);
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));
    backEnd.DrawPacket(&entry, nullptr);
    EXPECT_EQ(GeometryRecorder::Named("draw").size(), 1u);

    // A resource going away gives its buffer names back.
    auto* pShortLived = new OvResEntity;
    pShortLived->AddRef();
    pShortLived->m_uiVertexCount = 1;
    // One position of 16 bytes is the only stream, so this resource has no indices to send.
    pShortLived->m_aStreams[OV_STREAMS_POSITION].assign(1, std::vector<uint8_t>(16, 0));
    pShortLived->UploadGeometry();
    OvNodeBase::Release(pShortLived);
    m_App.FlushDeferred();
    // The other resource is still held, so the one call belongs to the short-lived one.
    EXPECT_EQ(GeometryRecorder::Named("deletebuffers").size(), 1u);
}

// --- Real pixels -----------------------------------------------------------------------------------

namespace
{
// Rows of the position transform in vertex registers 1-4; the vertex colour
// times the draw's colour multiply (fragment register 29) plus its add (30).
const char* const kPixelVertex =
    "!!ARBvp1.0\n"
    "PARAM env[] = { program.env[0..4] };\n"
    "TEMP R0;\n"
    "MUL R0, vertex.position.y, env[2];\n"
    "MAD R0, vertex.position.x, env[1], R0;\n"
    "MAD R0, vertex.position.z, env[3], R0;\n"
    "ADD result.position, env[4], R0;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";
// The result is the vertex colour times register 29 plus register 30, so a multiply of 0.5 in red
// brings a stored 200 down to 100.
const char* const kPixelFragment =
    "!!ARBfp1.0\n"
    "PARAM mul = program.env[29];\n"
    "PARAM add = program.env[30];\n"
    "MAD result.color, fragment.color.primary, mul, add;\n"
    "END\n";

// A 16 x 16 colour target made current for the test's draws.
class PixelTarget
{
public:
    // Saves the viewport, then leaves its framebuffer bound and both program targets enabled, so
    // draws and pixel reads use this target for as long as the object lives.
    PixelTarget()
    {
        OvGLEntryPoints& gl = OvGL();
        gl.GetIntegerv(GL_VIEWPORT, m_aiViewport);
        gl.GenTextures(1, &m_uiTexture);
        gl.ActiveTexture(GL_TEXTURE0);
        GLint iBound = 0;
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &iBound);
        gl.BindTexture(GL_TEXTURE_2D, m_uiTexture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Unit 0 gets back the texture it had, so creating the target does not change what a later
        // draw finds bound there.
        gl.BindTexture(GL_TEXTURE_2D, GLuint(iBound));
        gl.GenFramebuffersEXT(1, &m_uiFrame);
        gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_uiFrame);
        gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_uiTexture, 0);
        gl.Viewport(0, 0, 16, 16);
        gl.ClearColor(0, 0, 0, 0);
        // Cleared to zero, so a pixel that no draw touched cannot pass for one of the expected
        // colours.
        gl.Clear(GL_COLOR_BUFFER_BIT);
        // ARB programs run only while their target is enabled; with these off, the fixed-function
        // pipeline would produce the pixels.
        gl.Enable(GL_VERTEX_PROGRAM_ARB);
        gl.Enable(GL_FRAGMENT_PROGRAM_ARB);
    }
    // Leaves the default framebuffer bound and both program targets disabled, and gives the
    // viewport back as it was. The framebuffer is unbound before it and its texture are deleted.
    ~PixelTarget()
    {
        OvGLEntryPoints& gl = OvGL();
        gl.Disable(GL_VERTEX_PROGRAM_ARB);
        gl.Disable(GL_FRAGMENT_PROGRAM_ARB);
        gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl.DeleteFramebuffersEXT(1, &m_uiFrame);
        gl.DeleteTextures(1, &m_uiTexture);
        gl.Viewport(m_aiViewport[0], m_aiViewport[1], m_aiViewport[2], m_aiViewport[3]);
    }
    // Reads from the framebuffer bound at the time, so the target must still be alive. Rows count
    // from the bottom, and the bytes come back as red, green, blue, alpha.
    std::vector<uint8_t> Pixel(int iX, int iY) const
    {
        std::vector<uint8_t> pixel(4);
        OvGL().ReadPixels(iX, iY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

private:
    GLint m_aiViewport[4] = {};
    GLuint m_uiTexture = 0;
    GLuint m_uiFrame = 0;
};

// Writes the cache pair for the completed key of the material and loads the
// cache from a scratch folder; the folder goes with it.
class ScratchShaderCache
{
public:
    ScratchShaderCache(const OvShaderKey& key, std::string& rError)
    {
        m_Saved = std::filesystem::current_path();
        // The process number keeps test programs that run at the same time out of each other's
        // folder.
        m_Folder = std::filesystem::temp_directory_path() / ("oventitydraw-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder / "Data/ShaderCache");
        // LoadShaderCache takes no path, so the working directory is moved to make the relative
        // Data/ShaderCache folder the scratch one.
        std::filesystem::current_path(m_Folder);
        m_bWritten = WriteShaderCacheFiles("Data/ShaderCache", key.m_auiWords, 3, 0, kPixelVertex, kPixelFragment,
                                           &rError);
        LoadShaderCache();
        // Cleared after the load, so that lookups made before the pair existed, such as those of
        // the bind that completed the key, do not stand in for the new programs.
        OvGetShaderManager().Clear();
        OvGetShaderManager().BuildShaderDefinitionTables();
    }
    // Empties the cache block and leaves the folder before removing it. The removal takes an error
    // code because an exception must not leave a destructor.
    ~ScratchShaderCache()
    {
        OvGetShaderCacheBlock().m_uiCount = 0;
        std::filesystem::current_path(m_Saved);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // Tells whether the files were written; a test checks it before it relies on the cache.
    bool m_bWritten = false;

private:
    std::filesystem::path m_Saved;
    std::filesystem::path m_Folder;
};
}  // namespace

TEST_F(EntityDrawTest, ARealDrawPutsEachPacketsVertexColoursThroughItsMaterialIntoTheTarget)
{
    // Two quads in one buffer: the left half of the view (vertices 0-3, indices
    // 0-5) and the right half (vertices 4-7, indices 6-11), each its own material.
    OvResEntity* pResource = Resource(8, 12, {1, 0, 1, 0, 1});
    // Corners in clip space, where the view spans -1 to 1. The shared edge at x = 0 falls on
    // column 8 of the 16 pixel target.
    const float afCorners[8][2] = {{-1, -1}, {0, -1}, {0, 1}, {-1, 1}, {0, -1}, {1, -1}, {1, 1}, {0, 1}};
    // Stored blue, green, red, alpha.
    const uint8_t aucLeft[4] = {32, 128, 255, 255};
    const uint8_t aucRight[4] = {50, 100, 200, 255};
    for (uint32_t v = 0; v < 8; ++v)
    {
        const float afPosition[4] = {afCorners[v][0], afCorners[v][1], 0.0f, 1.0f};
        std::memcpy(pResource->m_aStreams[OV_STREAMS_POSITION][0].data() + 16 * v, afPosition, 16);
        std::memcpy(pResource->m_aStreams[OV_STREAMS_COLOUR][0].data() + 4 * v, v < 4 ? aucLeft : aucRight, 4);
    }
    // The second quad names vertices 4 to 7 directly. A packet's first vertex only sets the range
    // given to the draw call and is not added to the indices.
    const uint16_t auiIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    std::memcpy(pResource->m_aStreams[OV_STREAMS_INDEX][0].data(), auiIndices, sizeof(auiIndices));
    OvDefMaterialNode* pLeft = Material("Left");
    OvDefMaterialNode* pRight = Material("Right");
    pRight->ColourMul = OvfRGBA(0.5f, 1.0f, 1.0f, 1.0f);
    pResource->SetSections({OvEntitySection::MakeInitial()});
    // The span is the distance to the last vertex, so four vertices give 3.
    pResource->AddPacket(0, pLeft, 3, 0, 2)->m_uiVertexSpan = 3;
    OvEntityPacket* pSecond = pResource->AddPacket(0, pRight, 3, 6, 2);
    pSecond->m_uiFirstVertex = 4;
    pSecond->m_uiVertexSpan = 3;

    // The transform rows come up through the entry's own vertex block.
    std::vector<float> rows = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FrameLinkRecord transform = Block(1, rows);
    OvDisplayListEntry entry = Entry(pResource, pResource->GetSection(0));
    entry.m_VertexConstants = {&transform, &transform};

    ASSERT_EQ(pLeft->Bind(&entry), 1);   // completes the key the cache files are named by
    std::string error;
    ScratchShaderCache cache(pLeft->m_Key, error);
    ASSERT_TRUE(cache.m_bWritten) << error;
    // Made last and so destroyed first, while the scratch cache is still there.
    PixelTarget target;
    OvGLResEntity::Draw(*pResource, pResource->GetSection(0), &entry);
    ASSERT_NE(pLeft->m_pCachedShader, nullptr);
    EXPECT_EQ(pRight->m_pCachedShader, pLeft->m_pCachedShader) << "one key, one pair";

    // Both points lie in the middle of a half, well away from the edge between the quads.
    const std::vector<uint8_t> left = target.Pixel(4, 8);
    const std::vector<uint8_t> right = target.Pixel(12, 8);
    // The left colour was stored as blue 32, green 128, red 255 and comes back in red, green, blue
    // order. On the right, red is 200 * 0.5 = 100, and green and blue keep 100 and 50. One step of
    // tolerance allows for rounding in the driver.
    EXPECT_NEAR(left[0], 255, 1);
    EXPECT_NEAR(left[1], 128, 1);
    EXPECT_NEAR(left[2], 32, 1);
    EXPECT_NEAR(right[0], 100, 1) << "red halved by the right material";
    EXPECT_NEAR(right[1], 100, 1);
    EXPECT_NEAR(right[2], 50, 1);
}
