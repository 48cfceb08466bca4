// Attribute chunks: the stored layouts, binding against a class chain, applying
// static and animated values, key search and interpolation, the per-frame update
// and reset of a node's list, freeing, and the animation player.
#include "core/OvAttributeChunk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeAnimPlayer.h"
#include "core/OvDataTypeTable.h"
#include "core/OvNodeBase.h"
#include "core/OvString.h"

namespace
{
// The value only has to differ from what the tests write, so that an overrun changes it.
constexpr uint32_t kGuard = 0xCAFEBABEu;

OvAttributeType Type(uint32_t uiKind)
{
    return MakeAttributeType(uiKind, 0, 0x7FFFFFFFu);
}

// Every 4-byte and 8-byte field is followed by a guard word, so a write past the
// field shows.
class ChunkTestBase : public OvNodeBase
{
    OV_DECLARE_NODE_CLASS(ChunkTestBase)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        // The order of these calls fixes the index of each attribute, from 0 for m_uiCount to 8
        // for m_fShared. The index column of the binding table relies on it, so a new attribute
        // belongs at the end.
        pRoot->AddAttribute("m_uiCount", Type(ATTR_TYPE_U32), &m_uiCount);
        pRoot->AddAttribute("m_fSpeed", Type(ATTR_TYPE_F32), &m_fSpeed);
        pRoot->AddAttribute("m_afSize", Type(ATTR_TYPE_VECTOR2), m_afSize);
        pRoot->AddAttribute("m_afPos", Type(ATTR_TYPE_VECTOR3), m_afPos);
        pRoot->AddAttribute("m_afColour", Type(ATTR_TYPE_VECTOR4), m_afColour);
        pRoot->AddAttribute("m_Label", Type(ATTR_TYPE_STRING), &m_Label);
        pRoot->AddAttribute("m_File", Type(ATTR_TYPE_FILE_NAME), &m_File);
        pRoot->AddAttribute("m_pTarget", Type(ATTR_TYPE_NODE_POINTER), &m_pTarget);
        pRoot->AddAttribute("m_fShared", Type(ATTR_TYPE_F32), &m_fBaseShared);
    }
    uint32_t m_uiCount = 0;
    uint32_t m_uiGuard1 = kGuard;
    float m_fSpeed = 0.0f;
    uint32_t m_uiGuard2 = kGuard;
    float m_afSize[2] = {};
    uint32_t m_uiGuard3 = kGuard;
    // Four floats for a three-component attribute: a VECTOR3 element is stored as four words, and
    // writing it also clears the fourth, so the field must have room for it.
    float m_afPos[4] = {};
    float m_afColour[4] = {};
    OvString m_Label;
    OvString m_File;
    OvNodeBase* m_pTarget = nullptr;
    float m_fBaseShared = 0.0f;
};

class ChunkTestLeaf : public ChunkTestBase
{
    OV_DECLARE_NODE_CLASS(ChunkTestLeaf)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        // Only the leaf's own attributes are declared, without calling the base version; binding
        // reaches the others by walking up the class records. m_fShared repeats a base name on
        // purpose, with a separate field behind it, to show which one is found first.
        pRoot->AddAttribute("m_fLeaf", Type(ATTR_TYPE_F32), &m_fLeaf);
        pRoot->AddAttribute("m_fShared", Type(ATTR_TYPE_F32), &m_fLeafShared);
        pRoot->AddAttribute("m_iOffset", Type(ATTR_TYPE_S32), &m_iOffset);
    }
    float m_fLeaf = 0.0f;
    float m_fLeafShared = 0.0f;
    int32_t m_iOffset = 0;
};
}  // namespace

OV_RTTI ChunkTestBase::s_Rtti(OV_CLASS_KIND_NODE, "ChunkTestBase", &OvNodeBase::s_Rtti, OvMakeClassId("CTBA"), 0, 200,
                              nullptr, &OvNewObject<ChunkTestBase>);
// The parent link makes the chain that binding searches: the leaf is depth 0, ChunkTestBase depth
// 1 and OvNodeBase depth 2.
OV_RTTI ChunkTestLeaf::s_Rtti(OV_CLASS_KIND_NODE, "ChunkTestLeaf", &ChunkTestBase::s_Rtti, OvMakeClassId("CTLF"), 0,
                              212, nullptr, &OvNewObject<ChunkTestLeaf>);

namespace
{
uint32_t FloatBits(float f)
{
    // Copying the bytes keeps the exact bit pattern; a cast would convert the value, and reading
    // through a uint32_t pointer would break the aliasing rules.
    uint32_t ui;
    std::memcpy(&ui, &f, 4);
    return ui;
}

// Keys of an animated chunk: the record and the times array it points at.
struct Keys
{
    // Points into m_Times once MakeKeys has filled it, so a Keys object must not be copied, nor
    // its vector grown, after that.
    OvAttributeAnim m_Anim{};
    std::vector<float> m_Times;
};

class AttributeChunkTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    ~AttributeChunkTest() override
    {
        // A chunk must be either in the node's list or in m_Loose, since one that was in both
        // would be freed twice. The animation records in m_Keys are still alive here, because
        // members are destroyed after this body.
        m_Node.FreeAttributeChunks();
        for (OvAttributeChunk* pChunk : m_Loose)
            OvFreeAttributeChunk(pChunk);
    }

    // An animation record: loop length, then the time of each key.
    OvAttributeAnim* MakeKeys(float fLoop, std::initializer_list<float> keyTimes, bool bStep = false)
    {
        Keys& keys = m_Keys.emplace_back();
        // Slot 0 of the times holds the loop length, so the first key's time is at index 1. The
        // chunk's data has the same shape: element 0 receives the current value and the keys'
        // values start at element 1.
        keys.m_Times.push_back(fLoop);
        keys.m_Times.insert(keys.m_Times.end(), keyTimes);
        // The count includes the loop slot, so three keys give 4. The step flag shares the word
        // with it.
        keys.m_Anim.m_uiCount = uint32_t(keys.m_Times.size()) | (bStep ? OV_ANIM_STEP : 0u);
        // Set last, because the insert above may move the vector's storage.
        keys.m_Anim.SetTimes(keys.m_Times.data());
        return &keys.m_Anim;
    }
    // A chunk of 32-bit words (floats or integers by bits).
    static OvAttributeChunk* Words(const char* pcName, uint32_t uiCode, const std::vector<uint32_t>& words,
                                   OvAttributeAnim* pAnim = nullptr)
    {
        // The size is passed in bytes. Without an animation record the chunk is static and its
        // element 0 is simply the value.
        return OvCreateAttributeChunk(pcName, uiCode, words.data(), uint32_t(words.size() * 4), pAnim);
    }
    static OvAttributeChunk* Floats(const char* pcName, uint32_t uiCode, std::initializer_list<float> values,
                                    OvAttributeAnim* pAnim = nullptr)
    {
        std::vector<uint32_t> words;
        for (float f : values)
            words.push_back(FloatBits(f));
        return Words(pcName, uiCode, words, pAnim);
    }
    static OvAttributeChunk* Text(const char* pcName, uint32_t uiCode, const std::string& bytes)
    {
        // The extra byte is the terminator that c_str guarantees. Zeros inside the string are kept
        // as well, which lets a caller store a list of texts.
        return OvCreateAttributeChunk(pcName, uiCode, bytes.c_str(), uint32_t(bytes.size() + 1));
    }
    // Links the chunks into the node's list, in order.
    OvAttributeChunk* SetList(std::initializer_list<OvAttributeChunk*> chunks)
    {
        // The old list is replaced without being freed, so a test that builds several lists calls
        // FreeAttributeChunks first. The last chunk's link is not written here and has to be null
        // already, as it is in a newly created chunk.
        OvAttributeChunk* pPrevious = nullptr;
        for (OvAttributeChunk* pChunk : chunks)
        {
            if (pPrevious)
                pPrevious->SetNext(pChunk);
            else
                m_Node.m_pAttributeChunks = pChunk;
            pPrevious = pChunk;
        }
        return m_Node.m_pAttributeChunks;
    }
    static float ElementFloat(const OvAttributeChunk* pChunk, uint32_t uiWord)
    {
        float f;
        // Counts 32-bit words from the start of the data, not elements: word 0 is the current
        // value of a float chunk, and word 3 is the fourth component of a vector's element 0.
        std::memcpy(&f, static_cast<const uint8_t*>(pChunk->GetData()) + uiWord * 4, 4);
        return f;
    }

    OvTestApplication m_App;
    ChunkTestLeaf m_Node;
    // A deque, because growing it at the end leaves existing elements where they are. Chunks hold
    // pointers to the records inside, which a vector would move.
    std::deque<Keys> m_Keys;
    std::vector<OvAttributeChunk*> m_Loose;  // chunks not in the node's list
};

TEST_F(AttributeChunkTest, StoredLayoutsKeepTheirSizesAndTheUnalignedTimesSlot)
{
    // In an 8-aligned record the times slot at offset 12 is not 8-aligned; reading
    // and writing it must not need that (the sanitizer checks alignment).
    alignas(8) OvAttributeAnim anim{};
    float afTimes[2] = {1.0f, 0.5f};
    anim.SetTimes(afTimes);
    EXPECT_EQ(anim.GetTimes(), afTimes);
    EXPECT_EQ(anim.GetTime(1), 0.5f);
    uintptr_t uiStored;
    std::memcpy(&uiStored, reinterpret_cast<const uint8_t*>(&anim) + 12, 8);
    EXPECT_EQ(uiStored, reinterpret_cast<uintptr_t>(afTimes));
    // GetCount has to strip the flag bits, the top bit included, to get 5 back.
    anim.m_uiCount = 5 | OV_ANIM_STEP | 0x80000000u;
    EXPECT_EQ(anim.GetCount(), 5u);
    EXPECT_TRUE(anim.IsStep());
}

// One animated float chunk, keys at 1, 2 and 3 s with values 10, 20, 40, loop 4 s.
struct EvalCase
{
    const char* pcWhat;
    float fStart;
    // The key index names a segment by its earlier key: 0 lies between the keys at 1 and 2 s. It
    // is where the search starts, and it may be wrong in either direction.
    uint32_t uiStartKey;
    float fStep;
    bool bStepKeys;
    float fValue;
    float fTimeAfter;
    uint32_t uiKeyAfter;
};

TEST_F(AttributeChunkTest, AnimatedFloatEvaluatesAsTheTableSays)
{
    // Time is advanced first and the loop length subtracted at most once, only when the time is
    // above it: 3.5 + 1 gives 0.5, but 0 + 9 gives 5, which then holds the last value. Before the
    // first key the first segment is extended backwards, so 0.5 s gives 10 + (0.5 - 1) * 10 = 5. A
    // time equal to a key still belongs to the segment that ends there, which is why a stepped
    // chunk gives 10 at 2 s.
    const EvalCase cases[] = {
        {"mid segment", 2.0f, 0, 0.5f, false, 30.0f, 2.5f, 1},
        {"exactly at the loop length does not wrap", 3.5f, 2, 0.5f, false, 40.0f, 4.0f, 2},
        {"above the loop length wraps once", 3.5f, 2, 1.0f, false, 5.0f, 0.5f, 0},
        {"a step longer than the loop leaves the time above it", 0.0f, 0, 9.0f, false, 40.0f, 5.0f, 2},
        {"after the last key holds its value", 3.0f, 1, 0.5f, false, 40.0f, 3.5f, 2},
        {"before the first key extrapolates", 0.0f, 2, 0.5f, false, 5.0f, 0.5f, 0},
        {"key time reached from below keeps the segment", 1.5f, 0, 0.5f, false, 20.0f, 2.0f, 0},
        {"stepped at that key time is still the earlier key", 1.5f, 0, 0.5f, true, 10.0f, 2.0f, 0},
        {"stepped mid segment holds", 2.0f, 0, 0.9f, true, 20.0f, 2.9f, 1},
        {"search moves back from a later key", 1.5f, 2, 0.0f, false, 15.0f, 1.5f, 0},
    };
    for (const EvalCase& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_Node.FreeAttributeChunks();
        OvAttributeAnim* pAnim = MakeKeys(4.0f, {1.0f, 2.0f, 3.0f}, c.bStepKeys);
        OvAttributeChunk* pChunk = SetList({Floats("m_fLeaf", ATTR_TYPE_F32, {0.0f, 10.0f, 20.0f, 40.0f}, pAnim)});
        // With 0 as the last argument binding only finds the field. With 1 it also writes the
        // value at once, as the tests below use it.
        BindAttributeChunks(pChunk, &m_Node, 0);
        pAnim->m_fTime = c.fStart;
        pAnim->m_uiKeyIndex = c.uiStartKey;
        ApplyAttributeChunks(pChunk, &m_Node, c.fStep);
        EXPECT_FLOAT_EQ(m_Node.m_fLeaf, c.fValue);
        // The evaluated value is left in element 0 of the chunk as well as in the node's field.
        EXPECT_FLOAT_EQ(ElementFloat(pChunk, 0), c.fValue);
        EXPECT_FLOAT_EQ(pAnim->m_fTime, c.fTimeAfter);
        EXPECT_EQ(pAnim->m_uiKeyIndex, c.uiKeyAfter);
        EXPECT_TRUE(pChunk->IsBound());
    }
}

TEST_F(AttributeChunkTest, OneKeyIsConstant)
{
    OvAttributeAnim* pAnim = MakeKeys(2.0f, {0.5f});
    OvAttributeChunk* pChunk = SetList({Floats("m_fLeaf", ATTR_TYPE_F32, {0.0f, 7.0f}, pAnim)});
    BindAttributeChunks(pChunk, &m_Node, 1);
    // The times add up to 0.1, 0.7 and 1.6 s, so both sides of the single key at 0.5 s are covered
    // without reaching the loop length.
    for (float fStep : {0.1f, 0.6f, 0.9f})
    {
        ApplyAttributeChunks(pChunk, &m_Node, fStep);
        EXPECT_EQ(m_Node.m_fLeaf, 7.0f);
    }
}

TEST_F(AttributeChunkTest, IntegersAreNeverInterpolatedWithOrWithoutTheStepBit)
{
    for (uint32_t uiCode : {ATTR_TYPE_U32, ATTR_TYPE_S32})
    {
        for (bool bStep : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "code " << uiCode << " step " << bStep);
            m_Node.FreeAttributeChunks();
            OvAttributeAnim* pAnim = MakeKeys(4.0f, {1.0f, 2.0f, 3.0f}, bStep);
            const char* pcName = uiCode == ATTR_TYPE_U32 ? "m_uiCount" : "m_iOffset";
            OvAttributeChunk* pChunk = SetList({Words(pcName, uiCode, {0, 10, 20, 40}, pAnim)});
            // Close to the end of the segment from 20 to 40, where interpolation would give 38, so
            // a result of 20 can only come from holding the earlier key.
            pAnim->m_fTime = 2.9f;
            BindAttributeChunks(pChunk, &m_Node, 1);
            const uint32_t uiValue = uiCode == ATTR_TYPE_U32 ? m_Node.m_uiCount : uint32_t(m_Node.m_iOffset);
            EXPECT_EQ(uiValue, 20u);
        }
    }
}

TEST_F(AttributeChunkTest, VectorsInterpolatePerComponentAndClearTheFourthWord)
{
    OvAttributeAnim* pSize = MakeKeys(2.0f, {0.0f, 1.0f});
    OvAttributeAnim* pPos = MakeKeys(2.0f, {0.0f, 1.0f});
    OvAttributeAnim* pColour = MakeKeys(2.0f, {0.0f, 1.0f}, true);
    m_Node.m_afPos[3] = 9.0f;
    // The first element of each chunk is the slot for the result. A VECTOR3 element takes four
    // words here, and its stored 5 in the fourth must not reach the node.
    OvAttributeChunk* pFirst = SetList({
        Floats("m_afSize", ATTR_TYPE_VECTOR2, {0, 0, 0, 2, 10, 20}, pSize),
        Floats("m_afPos", ATTR_TYPE_VECTOR3, {0, 0, 0, 5, 0, 2, 4, 5, 4, 6, 8, 5}, pPos),
        Floats("m_afColour", ATTR_TYPE_VECTOR4, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, pColour),
    });
    BindAttributeChunks(pFirst, &m_Node, 0);
    ApplyAttributeChunks(pFirst, &m_Node, 0.25f);
    // A quarter of the way between the keys: 0 + 0.25 * 10 = 2.5, and below 2 + 0.25 * 18 = 6.5.
    // The stepped colour stays at its first key.
    EXPECT_FLOAT_EQ(m_Node.m_afSize[0], 2.5f);
    EXPECT_FLOAT_EQ(m_Node.m_afSize[1], 6.5f);
    EXPECT_EQ(m_Node.m_uiGuard3, kGuard);
    EXPECT_FLOAT_EQ(m_Node.m_afPos[0], 1.0f);
    EXPECT_FLOAT_EQ(m_Node.m_afPos[1], 3.0f);
    EXPECT_FLOAT_EQ(m_Node.m_afPos[2], 5.0f);
    EXPECT_EQ(m_Node.m_afPos[3], 0.0f);
    EXPECT_EQ(ElementFloat(pFirst->GetNext(), 3), 0.0f);  // element 0's fourth word too
    const float afStepped[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(m_Node.m_afColour, afStepped, sizeof afStepped), 0);
}

// Which chunks bind to which attributes of ChunkTestLeaf (leaf, base, node base).
struct BindCase
{
    const char* pcName;
    uint32_t uiCode;
    bool bBinds;
    // An unbound chunk ends at 3, having passed the leaf, base and node base records. Its index is
    // not checked, as it has no meaning then.
    uint32_t uiDepth;  // when bound: the record; unbound: records searched
    uint32_t uiIndex;
};

TEST_F(AttributeChunkTest, BindingMatchesNameAndAgreeingCodesUpTheChain)
{
    // Besides the name, size and kind decide. A numeric chunk may be smaller than its numeric
    // field, so 8 bytes fit into a VECTOR4, but not larger, so 16 bytes do not fit into a float. A
    // VECTOR3 field counts as 16 bytes and therefore takes a VECTOR4 chunk. Texts and file names
    // are interchangeable, while node pointers accept just their own code.
    const BindCase cases[] = {
        {"m_fLeaf", ATTR_TYPE_F32, true, 0, 0},
        {"m_fShared", ATTR_TYPE_F32, true, 0, 1},        // the leaf's own hides the base's
        {"m_fSpeed", ATTR_TYPE_F32, true, 1, 1},
        {"m_uiCount", ATTR_TYPE_F32, true, 1, 0},        // 7 <-> 5
        {"m_fSpeed", ATTR_TYPE_U32, true, 1, 1},         // 5 <-> 7
        {"m_fSpeed", ATTR_TYPE_S32, true, 1, 1},
        {"m_Label", ATTR_TYPE_FILE_NAME, true, 1, 5},    // 19 -> 11
        {"m_File", ATTR_TYPE_STRING, true, 1, 6},        // 11 -> 19
        {"m_File", 3, true, 1, 6},
        {"m_afColour", ATTR_TYPE_VECTOR2, true, 1, 4},   // 8 bytes into 16
        {"m_afPos", ATTR_TYPE_VECTOR4, true, 1, 3},
        {"m_afPos", ATTR_TYPE_F32, true, 1, 3},
        {"m_Enabled", ATTR_TYPE_U32, true, 2, 6},        // the node base's own
        {"m_fSpeed", ATTR_TYPE_STRING, false, 3, 0},     // 11 never binds to 7
        {"m_Label", ATTR_TYPE_F32, false, 3, 0},
        {"m_fspeed", ATTR_TYPE_F32, false, 3, 0},        // case-sensitive
        {"Nothing", ATTR_TYPE_F32, false, 3, 0},
        // A numeric chunk never writes past a smaller field, a pointer or a string.
        {"m_fSpeed", ATTR_TYPE_VECTOR4, false, 3, 0},
        {"m_afSize", ATTR_TYPE_VECTOR3, false, 3, 0},
        {"m_uiCount", ATTR_TYPE_VECTOR2, false, 3, 0},
        {"m_pTarget", ATTR_TYPE_U32, false, 3, 0},
        {"m_pTarget", ATTR_TYPE_STRING, false, 3, 0},    // only a node-pointer chunk names a node
        {"m_Label", ATTR_TYPE_NODE_POINTER, false, 3, 0},
        {"m_pTarget", ATTR_TYPE_NODE_POINTER, true, 1, 7},
        {"m_cClassId", ATTR_TYPE_U32, false, 3, 0},
        // Run-time fields never bind: a chunk that set the reference count freed
        // a node its owners still held.
        {"m_uiRefCount", ATTR_TYPE_U32, false, 3, 0},
        {"FromFile", ATTR_TYPE_U32, false, 3, 0},
    };
    for (const BindCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pcName << " code " << c.uiCode);
        // 64 bytes are more than any of these numeric types needs, so a refusal comes from the
        // name or the codes and not from short data.
        OvAttributeChunk* pChunk = OvCreateAttributeChunk(c.pcName, c.uiCode, nullptr, 64);
        m_Loose.push_back(pChunk);
        pChunk->m_uiFlags |= OV_CHUNK_DEPTH_MASK;  // stale depth bits are cleared first
        BindAttributeChunks(pChunk, &m_Node, 0);
        EXPECT_EQ(pChunk->IsBound(), c.bBinds);
        EXPECT_EQ(pChunk->GetDepth(), c.uiDepth);
        if (c.bBinds)
        {
            EXPECT_EQ(pChunk->GetIndex(), c.uiIndex);
        }
        // The type code shares the flags word with the depth and the bound bit, and binding must
        // leave it as it was.
        EXPECT_EQ(pChunk->GetTypeCode(), c.uiCode);
    }
}

TEST_F(AttributeChunkTest, FloatBitsGoIntoAnIntegerFieldUnchanged)
{
    // The field receives the bit pattern of 1.5, not the number 1: codes that agree in size are
    // copied without conversion.
    OvAttributeChunk* pChunk = SetList({Floats("m_uiCount", ATTR_TYPE_F32, {1.5f})});
    BindAttributeChunks(pChunk, &m_Node, 1);
    EXPECT_EQ(m_Node.m_uiCount, FloatBits(1.5f));
    EXPECT_EQ(m_Node.m_uiGuard1, kGuard);
}

TEST_F(AttributeChunkTest, AChunkOnTheFlagWordsKeepsTheBitsTheEngineDecides)
{
    // FromFile says whether the node owns its name; set from a file, the name leaked.
    m_Node.m_uiExtFlags |= Bnf_Managed;
    // Saved before binding, because the expected value below takes its FromFile bit from here. The
    // two chunks try opposite extremes, all ones and all zeros, so both setting and clearing of
    // protected bits are covered.
    const uint32_t uiBase = m_Node.m_uiBaseFlags;
    OvAttributeChunk* pChunk = SetList({Words("m_uiBaseFlags", ATTR_TYPE_U32, {0xFFFFFFFFu}),
                                        Words("m_uiExtFlags", ATTR_TYPE_U32, {0u})});
    BindAttributeChunks(pChunk, &m_Node, 1);
    // The complement binds tighter than the and, and the and tighter than the or: each bit is set
    // except FromFile, which is as it was before.
    EXPECT_EQ(m_Node.m_uiBaseFlags, ~Bnf_FromFile | (uiBase & Bnf_FromFile));
    EXPECT_EQ(m_Node.m_uiExtFlags, Bnf_Managed) << "only the life-state bits stay";
    // Set for this test alone, so it is cleared again before the fixture destroys the node.
    m_Node.m_uiExtFlags &= ~Bnf_Managed;
}

TEST_F(AttributeChunkTest, OversizedNumericChunksLeaveNeighbouringFieldsAlone)
{
    m_Node.m_fSpeed = 3.0f;
    OvNodeBase target;
    m_Node.m_pTarget = &target;
    // None of the three may bind. The second is the subtle one: four bytes written into an
    // eight-byte pointer would replace half of the address and leave the guards untouched, so the
    // pointer itself is compared.
    OvAttributeChunk* pFirst = SetList({
        Floats("m_fSpeed", ATTR_TYPE_VECTOR4, {1, 2, 3, 4}),
        Words("m_pTarget", ATTR_TYPE_U32, {0x1234}),
        Floats("m_afSize", ATTR_TYPE_VECTOR3, {1, 2, 3, 4}),
    });
    BindAttributeChunks(pFirst, &m_Node, 1);
    EXPECT_EQ(m_Node.m_fSpeed, 3.0f);
    EXPECT_EQ(m_Node.m_uiGuard2, kGuard);
    EXPECT_EQ(m_Node.m_pTarget, &target);
    EXPECT_EQ(m_Node.m_afSize[0], 0.0f);
    EXPECT_EQ(m_Node.m_uiGuard3, kGuard);
}

TEST_F(AttributeChunkTest, StaticChunkIsWrittenOncePerBinding)
{
    OvAttributeChunk* pChunk = SetList({Floats("m_fSpeed", ATTR_TYPE_F32, {2.5f})});
    BindAttributeChunks(pChunk, &m_Node, 1);
    EXPECT_EQ(m_Node.m_fSpeed, 2.5f);
    // Writing a static value drops the bound bit, which is what keeps later applies from
    // overwriting a value changed by other code. Binding again sets the bit and writes once more.
    EXPECT_FALSE(pChunk->IsBound());
    m_Node.m_fSpeed = 1.0f;
    ApplyAttributeChunks(pChunk, &m_Node, 0.1f);
    EXPECT_EQ(m_Node.m_fSpeed, 1.0f);
    BindAttributeChunks(pChunk, &m_Node, 1);
    EXPECT_EQ(m_Node.m_fSpeed, 2.5f);
}

TEST_F(AttributeChunkTest, UnboundChunkStillAdvancesItsAnimation)
{
    OvAttributeAnim* pAnim = MakeKeys(4.0f, {0.0f, 1.0f});
    OvAttributeChunk* pChunk = SetList({Floats("Nothing", ATTR_TYPE_F32, {0, 1, 2}, pAnim)});
    BindAttributeChunks(pChunk, &m_Node, 1);
    ApplyAttributeChunks(pChunk, &m_Node, 0.5f);
    EXPECT_FALSE(pChunk->IsBound());
    EXPECT_FLOAT_EQ(pAnim->m_fTime, 0.5f);
    // Halfway between the keys' values 1 and 2. The result goes into the chunk's own element 0
    // even though no field receives it.
    EXPECT_FLOAT_EQ(ElementFloat(pChunk, 0), 1.5f);
}

TEST_F(AttributeChunkTest, TextChunksSetStringsAndStringListsGiveTheirFirstText)
{
    // Code 3 is a list of texts, each with its own terminator. The length of 13 covers both texts
    // and their zeros, which a plain literal would cut after "first".
    OvAttributeChunk* pFirst = SetList({
        Text("m_Label", 3, std::string("first\0second\0", 13)),
        Text("m_File", ATTR_TYPE_STRING, "Data/Box.Epc"),  // 11 into a file name goes through the folder
    });
    BindAttributeChunks(pFirst, &m_Node, 1);
    EXPECT_STREQ(m_Node.m_Label.GetCString(), "first");
    EXPECT_STREQ(m_Node.m_File.GetCString(), "Data/Box.Epc");
}

// A stored node pointer names its node, which the loader finds once it resolves.
TEST_F(AttributeChunkTest, ANodePointerChunkNamesTheNodeTheLoaderResolves)
{
    OvNodeBase target;
    target.m_uiExtFlags |= Bnf_Static;
    target.SetName("Door_Target");
    m_App.AddNamedNode(&target);
    OvAttributeChunk* pFirst = SetList({Text("m_pTarget", ATTR_TYPE_NODE_POINTER, "Door_Target")});
    BindAttributeChunks(pFirst, &m_Node, 1);
    EXPECT_EQ(m_Node.m_pTarget, nullptr) << "filled only when the loader resolves";
    OvDataTypeTable::ResolvePendingNodePointers();
    EXPECT_EQ(m_Node.m_pTarget, &target);
    // The resolved pointer holds a reference to the target. It is taken out of the node and
    // released here, while the local target still exists.
    OvNodeBase* pHeld = m_Node.m_pTarget;
    m_Node.m_pTarget = nullptr;
    OvNodeBase::Release(pHeld);
}

struct FileNameCase
{
    const char* pcWhat;
    const char* pcText;
    // The values returned by the two callbacks: first making the path relative, then resolving it
    // against the project folder. The second is called only when the first succeeds.
    int bRelativeOk;
    int bResolveOk;
    const char* pcExpected;
    int iCalls;  // project-path calls made
};

TEST_F(AttributeChunkTest, FileNamesGoThroughTheProjectFolder)
{
    const FileNameCase cases[] = {
        {"empty text sets the empty text", "", 1, 1, "", 0},
        {"both steps succeed", "Meshes/Box.Epc", 1, 1, "/proj/rel:Meshes/Box.Epc", 2},
        {"first step fails: the text unchanged", "Meshes/Box.Epc", 0, 1, "Meshes/Box.Epc", 1},
        {"second step fails: the previous value", "Meshes/Box.Epc", 1, 0, "previous", 2},
    };
    for (const FileNameCase& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        int iCalls = 0;
        // Both callbacks capture locals of this loop pass by reference, so they are valid for this
        // pass only and are set anew before each binding. They fill the output even when they
        // report failure, which shows that a failed step's output is ignored.
        m_App.m_MakeRelative = [&](const char* pcPath, char* pcOut) {
            ++iCalls;
            std::snprintf(pcOut, OV_PROJECT_PATH_SIZE, "rel:%s", pcPath);
            return c.bRelativeOk;
        };
        m_App.m_Resolve = [&](const char* pcPath, char* pcOut) {
            ++iCalls;
            std::snprintf(pcOut, OV_PROJECT_PATH_SIZE, "/proj/%s", pcPath);
            return c.bResolveOk;
        };
        m_Node.FreeAttributeChunks();
        m_Node.m_File = "previous";
        // A second holder of the same text. Binding has to give the node its own copy before
        // changing it, or this string would change too.
        OvString shared = m_Node.m_File;
        BindAttributeChunks(SetList({Text("m_File", ATTR_TYPE_FILE_NAME, c.pcText)}), &m_Node, 1);
        EXPECT_STREQ(m_Node.m_File.GetCString(), c.pcExpected);
        EXPECT_EQ(iCalls, c.iCalls);
        EXPECT_LE(m_Node.m_File.GetRefCount(), 1);  // made private in every case
        EXPECT_STREQ(shared.GetCString(), "previous");
    }
}

TEST_F(AttributeChunkTest, InconsistentChunksAreLeftUnwritten)
{
    // Four elements of 4 bytes would be needed, and the chunk below has only two. Evaluating it
    // would read past the end of its data.
    OvAttributeAnim* pShort = MakeKeys(4.0f, {1.0f, 2.0f, 3.0f});  // n = 4, but two elements of data
    OvAttributeAnim noTimes{};
    noTimes.m_uiCount = 3;
    m_Node.m_uiCount = 9;
    // Element 0 of an animated chunk that cannot be evaluated keeps its stored value.
    OvAttributeChunk* pFirst = SetList({
        Floats("m_fLeaf", ATTR_TYPE_F32, {5, 10}, pShort),
        Floats("m_fSpeed", ATTR_TYPE_F32, {6, 10, 20}, &noTimes),
        OvCreateAttributeChunk("m_uiCount", ATTR_TYPE_U32, nullptr, 2),
        OvCreateAttributeChunk("m_Label", ATTR_TYPE_STRING, "abc", 3),  // no terminator inside
    });
    m_Node.m_Label = "kept";
    BindAttributeChunks(pFirst, &m_Node, 1);
    ApplyAttributeChunks(pFirst, &m_Node, 1.5f);
    // The two animated chunks do reach the node, but with element 0 as stored: 5 and 6, not a
    // value computed from keys. The short integer and the unterminated text write nothing.
    EXPECT_EQ(m_Node.m_fLeaf, 5.0f);
    EXPECT_EQ(m_Node.m_fSpeed, 6.0f);
    EXPECT_EQ(m_Node.m_uiCount, 9u);
    EXPECT_STREQ(m_Node.m_Label.GetCString(), "kept");
}

TEST_F(AttributeChunkTest, PerFrameUpdateRunsOnlyForAnEnabledUpdatingNodeWithoutAPlayerDrivenHead)
{
    struct Case
    {
        const char* pcWhat;
        uint32_t uiClearBase;
        uint32_t uiSetExt;
        bool bPlayerFirst;
        bool bPlayerSecond;
        bool bRuns;
    };
    // Each row after the first changes one condition, so a failure points at the check that is
    // missing.
    const Case cases[] = {
        {"updates", 0, 0, false, false, true},
        {"not enabled", Bnf_Enabled, 0, false, false, false},
        {"not active-update", Bnf_ActiveUpdate, 0, false, false, false},
        {"update disabled", 0, Bnf_DisableUpdate, false, false, false},
        {"serialise ext", 0, Bnf_SerialiseExt, false, false, false},
        {"player-driven first chunk stops the list", 0, 0, true, false, false},
        {"player-driven later chunk does not", 0, 0, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_Node.FreeAttributeChunks();
        // A new node for each case, so that flags changed by one row do not carry over to the
        // next.
        ChunkTestLeaf node;
        node.m_uiBaseFlags &= ~c.uiClearBase;
        node.m_uiExtFlags |= c.uiSetExt;
        OvAttributeAnim* pFirstKeys = MakeKeys(4.0f, {0.0f, 1.0f});
        OvAttributeAnim* pSecondKeys = MakeKeys(4.0f, {0.0f, 1.0f});
        OvAttributeChunk* pFirst = Floats("m_fLeaf", ATTR_TYPE_F32, {0, 0, 10}, pFirstKeys);
        OvAttributeChunk* pSecond = Floats("m_fSpeed", ATTR_TYPE_F32, {0, 0, 100}, pSecondKeys);
        // Only the head of the list is tested for this flag. On the head it stops the second chunk
        // too, whose time then stays at 0; on the second chunk it has no effect on the update.
        if (c.bPlayerFirst)
            pFirst->m_uiFlags |= OV_CHUNK_PLAYER_DRIVEN;
        if (c.bPlayerSecond)
            pSecond->m_uiFlags |= OV_CHUNK_PLAYER_DRIVEN;
        pFirst->SetNext(pSecond);
        node.m_pAttributeChunks = pFirst;
        // Writes the values at time 0, which are 0 in both chunks. A field that is no longer 0
        // afterwards therefore shows that the update ran: half a second gives 5 and 50.
        BindAttributeChunks(pFirst, &node, 1);
        node.UpdateAnimatedAttributes(0.5f);
        EXPECT_FLOAT_EQ(node.m_fLeaf, c.bRuns ? 5.0f : 0.0f);
        EXPECT_FLOAT_EQ(node.m_fSpeed, c.bRuns ? 50.0f : 0.0f);
        EXPECT_FLOAT_EQ(pSecondKeys->m_fTime, c.bRuns ? 0.5f : 0.0f);
        // The fixture frees the chunks of m_Node only, so this local node has to free its own.
        node.FreeAttributeChunks();
    }
}

TEST_F(AttributeChunkTest, ResetRewindsAndWritesStaticChunksOnlyFromTheFirstAnimatedOne)
{
    OvAttributeAnim* pKeys = MakeKeys(4.0f, {0.0f, 2.0f});
    // One static chunk on each side of the animated one: the reset passes over the first and
    // writes the last.
    OvAttributeChunk* pFirst = SetList({
        Floats("m_fSpeed", ATTR_TYPE_F32, {7.0f}),
        Floats("m_fLeaf", ATTR_TYPE_F32, {0, 1, 3}, pKeys),
        Words("m_uiCount", ATTR_TYPE_U32, {42}),
    });
    BindAttributeChunks(pFirst, &m_Node, 0);  // bound, not yet written
    pKeys->m_fTime = 1.0f;
    pKeys->m_uiKeyIndex = 0;
    m_Node.ResetAnimatedAttributes();
    EXPECT_EQ(pKeys->m_fTime, 0.0f);
    EXPECT_EQ(pKeys->m_uiKeyIndex, 0u);
    // The value at time 0. At the 1 s set above it would have been 2, so this shows that the
    // rewind comes before the evaluation.
    EXPECT_EQ(m_Node.m_fLeaf, 1.0f);
    EXPECT_EQ(m_Node.m_uiCount, 42u);
    EXPECT_EQ(m_Node.m_fSpeed, 0.0f);  // in front of the first animated chunk
    // Still bound because it was not written, whereas the last chunk was written and so lost its
    // bound bit.
    EXPECT_TRUE(pFirst->IsBound());
    EXPECT_FALSE(pFirst->GetNext()->GetNext()->IsBound());
}

TEST_F(AttributeChunkTest, FreeingDropsCodeMadeChunksAndLeavesImageChunks)
{
    OvAttributeChunk image{};
    image.SetName("m_fSpeed");
    image.m_uiFlags = ATTR_TYPE_F32 | OV_CHUNK_IN_IMAGE;
    OvAttributeChunk* pMade = Floats("m_fLeaf", ATTR_TYPE_F32, {1.0f});
    OvAttributeChunk* pLast = Floats("m_fLeaf", ATTR_TYPE_F32, {2.0f});
    // The image chunk lives on the stack and sits between two allocated ones. Freeing has to step
    // over it through its link and still reach pLast.
    pMade->SetNext(&image);
    image.SetNext(pLast);
    m_Node.m_pAttributeChunks = pMade;
    m_Node.FreeAttributeChunks();  // the sanitizer reports a leak or a bad free
    EXPECT_EQ(m_Node.m_pAttributeChunks, nullptr);
    EXPECT_STREQ(image.GetName(), "m_fSpeed");
    // pLast has been freed by now, so only its address is compared.
    EXPECT_EQ(image.GetNext(), pLast);  // an image chunk is not touched, not even its link
}

TEST_F(AttributeChunkTest, DeleteRuntimeDataFreesTheChunks)
{
    auto* pNode = new ChunkTestLeaf;
    // Nothing is freed by the test itself: Destroy has to release the chunk along with the node.
    pNode->m_pAttributeChunks = Floats("m_fLeaf", ATTR_TYPE_F32, {1.0f});
    pNode->Destroy();  // the sanitizer reports the chunk if it leaks
}

// --- Players ----------------------------------------------------------------

TEST_F(AttributeChunkTest, PlayerInitSetsItsStartingState)
{
    OvAttributeAnim* pKeys = MakeKeys(4.0f, {0.0f, 1.0f});
    OvAttributeChunk* pChunk = SetList({Floats("m_afPos", ATTR_TYPE_VECTOR3, {0, 0, 0, 0, 1, 1, 1, 0, 2, 2, 2, 0}, pKeys)});
    OvAttributeAnimPlayer player;
    // Stale values from an earlier use, which Init must overwrite.
    player.m_uiKeyIndex = 5;
    player.m_uiFlags = 0xFFFF;
    player.Init(pChunk);
    EXPECT_EQ(player.m_pChunk, pChunk);
    EXPECT_EQ(player.m_uiKeyIndex, 0u);
    EXPECT_EQ(player.m_fWeight, 1.0f);
    EXPECT_EQ(player.m_uiFlags, 0u);
    ASSERT_NE(player.GetBuffer(), nullptr);
    const uint8_t zeros[16] = {};
    // 16 bytes, because the buffer holds a whole stored VECTOR3 element, fourth word included.
    EXPECT_EQ(std::memcmp(player.GetBuffer(), zeros, 16), 0);

    OvAttributeChunk* pText = Text("m_Label", ATTR_TYPE_STRING, "x");
    m_Loose.push_back(pText);
    // The same player is set up a second time, so the buffer from the first Init must be given up
    // as well as not replaced.
    player.Init(pText);  // no size for a text: no buffer, nothing written
    EXPECT_EQ(player.GetBuffer(), nullptr);
    m_Node.m_Label = "kept";
    player.ApplyToNode(&m_Node);
    EXPECT_STREQ(m_Node.m_Label.GetCString(), "kept");
}

TEST_F(AttributeChunkTest, PlayerClampsTheTimeAlwaysInterpolatesAndLeavesTheChunkAlone)
{
    // Stepped keys at 1 and 3 with values 10 and 30, loop 4.
    OvAttributeAnim* pKeys = MakeKeys(4.0f, {1.0f, 3.0f}, true);
    // Marks left in the chunk's own animation state. The player must neither use nor change them,
    // since it is given its time directly.
    pKeys->m_fTime = 0.25f;
    pKeys->m_uiKeyIndex = 1;
    OvAttributeChunk* pChunk = SetList({Floats("m_fLeaf", ATTR_TYPE_F32, {0, 10, 30}, pKeys)});
    pChunk->m_uiFlags |= OV_CHUNK_PLAYER_DRIVEN;
    OvAttributeAnimPlayer player;
    player.Init(pChunk);
    // The time is limited to the range from 0 to the loop length, not wrapped: -5 acts as 0 and 9
    // as 4. At 0 the first segment is extended backwards, 10 + (0 - 1) / 2 * 20 = 0, and 1.5 gives
    // 15 despite the step flag, which would have held 10.
    const struct
    {
        float fTime;
        float fValue;
    } cases[] = {{2.0f, 20.0f}, {-5.0f, 0.0f}, {0.0f, 0.0f}, {9.0f, 30.0f}, {4.0f, 30.0f}, {1.5f, 15.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fTime);
        player.Evaluate(c.fTime, 0.5f);
        player.ApplyToNode(&m_Node);
        EXPECT_FLOAT_EQ(m_Node.m_fLeaf, c.fValue);
        EXPECT_EQ(player.m_fWeight, 0.5f);
    }
    EXPECT_EQ(pKeys->m_fTime, 0.25f);
    EXPECT_EQ(pKeys->m_uiKeyIndex, 1u);
    // The result lives in the player's own buffer, so element 0 of the chunk keeps its stored 0.
    EXPECT_EQ(ElementFloat(pChunk, 0), 0.0f);
    EXPECT_EQ(player.m_uiKeyIndex, 0u);
}

TEST_F(AttributeChunkTest, PlayerBindsOnceAndWritesAStaticValueOnceForItsLife)
{
    OvAttributeChunk* pChunk = SetList({Floats("m_fSpeed", ATTR_TYPE_F32, {6.0f})});
    OvAttributeAnimPlayer player;
    player.Init(pChunk);
    player.Evaluate(1.0f, 0.25f);  // a static chunk changes nothing but the weight
    EXPECT_EQ(player.m_fWeight, 0.25f);
    // The first apply also does the binding, so no call to BindAttributeChunks is needed. The
    // result is kept in the player and not in the chunk.
    player.ApplyToNode(&m_Node);
    EXPECT_EQ(player.m_uiFlags & OV_PLAYER_BIND_TRIED, OV_PLAYER_BIND_TRIED);
    EXPECT_EQ(player.GetDepth(), 1u);
    EXPECT_EQ(player.GetIndex(), 1u);
    EXPECT_EQ(m_Node.m_fSpeed, 6.0f);  // the chunk's value, not a zeroed buffer
    // The bound bit goes after the write and the tried bit stays, so the second apply neither
    // binds again nor writes.
    EXPECT_FALSE(player.IsBound());
    m_Node.m_fSpeed = 1.0f;
    player.ApplyToNode(&m_Node);
    EXPECT_EQ(m_Node.m_fSpeed, 1.0f);

    // A player whose first binding found nothing never tries again, even on a
    // node that has the attribute.
    OvAttributeChunk* pLeafOnly = Floats("m_fLeaf", ATTR_TYPE_F32, {6.0f});
    m_Loose.push_back(pLeafOnly);
    OvAttributeAnimPlayer lost;
    lost.Init(pLeafOnly);
    // Lacks m_fLeaf, which only the derived class declares, so the one binding attempt is used up
    // here.
    ChunkTestBase base;
    lost.ApplyToNode(&base);
    EXPECT_EQ(lost.m_uiFlags, OV_PLAYER_BIND_TRIED);
    lost.ApplyToNode(&m_Node);
    EXPECT_EQ(m_Node.m_fLeaf, 0.0f);
}

TEST_F(AttributeChunkTest, PlayerCopiesVectorsAndIntegers)
{
    OvAttributeAnim* pPos = MakeKeys(2.0f, {0.0f, 2.0f});
    OvAttributeAnim* pCount = MakeKeys(2.0f, {0.0f, 1.0f});
    OvAttributeChunk* pFirst = SetList({
        Floats("m_afPos", ATTR_TYPE_VECTOR3, {0, 0, 0, 0, 0, 0, 0, 9, 2, 4, 6, 9}, pPos),
        Words("m_uiCount", ATTR_TYPE_U32, {0, 3, 5}, pCount),
    });
    m_Node.m_afPos[3] = 7.0f;
    OvAttributeAnimPlayer pos, count;
    pos.Init(pFirst);
    count.Init(pFirst->GetNext());
    // The position is halfway between its keys at 0 and 2 s, giving 1, 2 and 3. The count at 0.9 s
    // stays at 3, since integers hold the earlier key in a player too.
    pos.Evaluate(1.0f, 1.0f);
    count.Evaluate(0.9f, 1.0f);
    pos.ApplyToNode(&m_Node);
    count.ApplyToNode(&m_Node);
    EXPECT_FLOAT_EQ(m_Node.m_afPos[0], 1.0f);
    EXPECT_FLOAT_EQ(m_Node.m_afPos[1], 2.0f);
    EXPECT_FLOAT_EQ(m_Node.m_afPos[2], 3.0f);
    // Neither the node's 7 nor the 9 stored in the chunk survives: the fourth word is cleared just
    // as it is when a chunk is applied directly.
    EXPECT_EQ(m_Node.m_afPos[3], 0.0f);
    EXPECT_EQ(m_Node.m_uiCount, 3u);
    EXPECT_TRUE(pos.IsBound());  // animated chunks stay bound
}
}  // namespace
