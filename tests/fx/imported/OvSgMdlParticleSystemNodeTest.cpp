// The system node: members register with the nearest system above them, are
// linked once at the end of the system's instantiation, leave without keeping
// order, and are triggered and stopped in the order emitters, shapes, fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvMdlParticleTestSupport.h"

using namespace mdltest;

namespace
{
// The name of the definition of an instance held as a plain pointer.
const char* DefName(const void* pInstance)
{
    // A cast from void* does not adjust the address, so the pointer passed in has to be that of
    // the OvSgTransformNode part. It must not be null, since the definition is read through it.
    return static_cast<const OvSgNode*>(static_cast<const OvSgTransformNode*>(pInstance))->GetDefinition()->GetName();
}

std::vector<std::string>& CallLog()
{
    // This one log is shared by every recording type and outlives each test, so it has to be
    // cleared before the calls that are to be checked.
    static std::vector<std::string> s_Log;
    return s_Log;
}

template <class TBase>
class Recording : public TBase
{
public:
    // The entry is written before the call is passed on, so the log shows the order in which
    // members were reached. The base class still runs, and its result is returned unchanged.
    int Trigger(OvMessage* pMessage) override
    {
        CallLog().push_back(std::string("trigger ") + this->GetDefinition()->GetName());
        return TBase::Trigger(pMessage);
    }
    int StopTrigger(OvMessage* pMessage) override
    {
        CallLog().push_back(std::string("stop ") + this->GetDefinition()->GetName());
        return TBase::StopTrigger(pMessage);
    }
};

template <class TDefBase, class TInstance>
class RecordingDef : public TDefBase
{
public:
    // Overriding the creation here lets the ordinary instantiation of a system produce recording
    // members. The node is set up from its definition first, then initialised, and gets its
    // reference just before it is returned.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        auto* pNode = new Recording<TInstance>;
        this->Instantiate(pNode, uiId, pcName, pParent, bWithChildren, 1);
        this->InitInstance(pNode, this->m_iAnimatorControlChannelIndex);
        pNode->AddRef();
        return pNode;
    }
};

class MdlSystemTest : public Fixture
{
protected:
    // Each test gets a fresh system definition to which Child adds its members.
    MdlSystemTest() { m_pSystemDef = Def<OvDefMdlParticleSystemNode>("System"); }

    // Without a parent the new definition goes directly below the system. Members are instantiated
    // in the order they are added here, so the order of these calls matters to the tests.
    template <class T>
    T* Child(const char* pcName, OvDefNode* pParent = nullptr)
    {
        T* pDef = Def<T>(pcName);
        (pParent ? pParent : m_pSystemDef)->AddChild(pDef);
        return pDef;
    }
    // The instance is built from the definition as it stands at this moment, so all children have
    // to be added before this call.
    OvSgMdlParticleSystemNode* Instantiate() { return Make<OvSgMdlParticleSystemNode>(m_pSystemDef); }
    // The search starts at the first shape found and then follows only its later siblings, so a
    // shape under a different parent is not reached. The result is null if no name matches.
    static OvSgMdlParticleNode* Shape(OvSgNode* pSystem, const char* pcDefName)
    {
        for (OvSgMdlParticleNode* p = Find<OvSgMdlParticleNode>(pSystem); p;)
        {
            if (std::string(p->GetDefinition()->GetName()) == pcDefName)
                return p;
            // Shapes of other definitions: look among the siblings.
            OvSgMdlParticleNode* pNext = nullptr;
            // The exact type check is what makes the cast valid. If no further shape follows,
            // pNext stays null and ends the outer loop.
            for (OvSgNode* q = p->GetNextSibling(); q && !pNext; q = q->GetNextSibling())
                if (q->GetRtti() == &OvSgMdlParticleNode::s_Rtti)
                    pNext = static_cast<OvSgMdlParticleNode*>(q);
            p = pNext;
        }
        return nullptr;
    }

    OvDefMdlParticleSystemNode* m_pSystemDef = nullptr;
};
}  // namespace

TEST_F(MdlSystemTest, NamesLinkTheNamedShapesOnceAndOnlyThosePresent)
{
    Child<OvDefMdlParticleNode>("A");
    Child<OvDefMdlParticleNode>("B");
    Child<OvDefMdlParticleNode>("C");
    // Twice the same shape (in another letter case), a count past the names, and
    // a count below them.
    Child<OvDefMdlParticleFieldNode>("Twice")->m_ParticleNames = Names({"A", "a"});
    // The count of 4 is larger than the one name given, so the names that are not there have to be
    // passed over.
    Child<OvDefMdlParticleFieldNode>("Long")->m_ParticleNames = Names({"B"}, 4);
    // The count of 1 hides the second name, so this field links to C and not to A. That is why A
    // ends up with one field and not two.
    Child<OvDefMdlParticleFieldNode>("Short")->m_ParticleNames = Names({"C", "A"}, 1);
    Child<OvDefMdlParticleFieldNode>("Nobody")->m_ParticleNames = Names({"Missing"});
    OvSgMdlParticleSystemNode* pSystem = Instantiate();
    ASSERT_NE(pSystem, nullptr);
    EXPECT_EQ(pSystem->GetParticleCount(), 3u);
    // The field that names a missing shape still registers with the system. It is merely linked to
    // nothing.
    EXPECT_EQ(pSystem->GetFieldCount(), 4u);
    EXPECT_FALSE(pSystem->AreLinksPending());
    struct Case
    {
        const char* pcShape;
        uint32_t uiFields;
    };
    for (const Case& c : {Case{"A", 1}, Case{"B", 1}, Case{"C", 1}})
    {
        OvSgMdlParticleNode* pShape = Shape(pSystem, c.pcShape);
        ASSERT_NE(pShape, nullptr) << c.pcShape;
        // Fields whose flags are left at their default end up in the second list.
        EXPECT_EQ(pShape->m_SecondFields.GetCount(), c.uiFields) << c.pcShape;
    }
    EXPECT_STREQ(DefName(Shape(pSystem, "A")->m_SecondFields.Get(0)), "Twice");
    EXPECT_STREQ(DefName(Shape(pSystem, "C")->m_SecondFields.Get(0)), "Short");
}

TEST_F(MdlSystemTest, TheLaterEmitterWinsAndFieldFlagBitZeroChoosesTheList)
{
    Child<OvDefMdlParticleNode>("Shape");
    Child<OvDefMdlEmitterNode>("First")->m_ParticleNames = Names({"Shape"});
    Child<OvDefMdlEmitterNode>("Second")->m_ParticleNames = Names({"Shape"});
    auto* pBefore = Child<OvDefMdlParticleFieldNode>("Before");
    pBefore->m_ParticleNames = Names({"Shape"});
    // The flag values 3 and 2 differ only in bit 0, so nothing else can account for the two fields
    // landing in different lists.
    pBefore->m_uiFieldFlags = 3;
    auto* pAfter = Child<OvDefMdlParticleFieldNode>("After");
    pAfter->m_ParticleNames = Names({"Shape"});
    pAfter->m_uiFieldFlags = 2;
    OvSgMdlParticleSystemNode* pSystem = Instantiate();
    OvSgMdlParticleNode* pShape = Shape(pSystem, "Shape");
    ASSERT_NE(pShape, nullptr);
    ASSERT_NE(pShape->m_pSourceEmitter, nullptr);
    // A shape has room for one source emitter, so the link made last replaces the earlier one.
    EXPECT_STREQ(DefName(pShape->m_pSourceEmitter), "Second");
    ASSERT_EQ(pShape->m_FirstFields.GetCount(), 1u);
    ASSERT_EQ(pShape->m_SecondFields.GetCount(), 1u);
    EXPECT_STREQ(DefName(pShape->m_FirstFields.Get(0)), "Before");
    EXPECT_STREQ(DefName(pShape->m_SecondFields.Get(0)), "After");

    // A leaving emitter or field takes its links with it.
    pShape->m_pSourceEmitter->DeleteRuntimeData();
    // The shape does not fall back to the first emitter, although that one also names it and is
    // still registered.
    EXPECT_EQ(pShape->m_pSourceEmitter, nullptr);
    Find<OvSgMdlParticleFieldNode>(pSystem, "Before")->DeleteRuntimeData();
    EXPECT_EQ(pShape->m_FirstFields.GetCount(), 0u);
    EXPECT_EQ(pSystem->GetEmitterCount(), 1u);
    EXPECT_EQ(pSystem->GetFieldCount(), 1u);
}

TEST_F(MdlSystemTest, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace)
{
    for (const char* pcName : {"One", "Two", "Three"})
        Child<OvDefMdlParticleNode>(pcName);
    OvSgMdlParticleSystemNode* pSystem = Instantiate();
    ASSERT_EQ(pSystem->GetParticleCount(), 3u);
    // The pointers are taken before the removal, because the indices no longer refer to the same
    // shapes afterwards.
    OvSgMdlParticleNode* pFirst = pSystem->GetParticle(0);
    OvSgMdlParticleNode* pSecond = pSystem->GetParticle(1);
    OvSgMdlParticleNode* pThird = pSystem->GetParticle(2);
    pFirst->DeleteRuntimeData();
    ASSERT_EQ(pSystem->GetParticleCount(), 2u);
    // The last entry fills the gap, so One, Two, Three becomes Three, Two. Code that keeps an
    // index across a removal would reach the wrong member.
    EXPECT_EQ(pSystem->GetParticle(0), pThird);
    EXPECT_EQ(pSystem->GetParticle(1), pSecond);
    EXPECT_EQ(pFirst->m_pSystem, nullptr);
}

TEST_F(MdlSystemTest, MembersFindTheNearestSystemAboveThemAndLateOnesAreNotLinked)
{
    auto* pEmitterDef = Child<OvDefMdlEmitterNode>("Emitter");
    pEmitterDef->m_ParticleNames = Names({"Shape", "Late"});
    // A shape below the emitter still belongs to the system above both.
    auto* pShapeDef = Child<OvDefMdlParticleNode>("Shape", pEmitterDef);
    // This definition is not added to the tree, so the system is instantiated without it even
    // though the emitter already names it.
    auto* pLateDef = Def<OvDefMdlParticleNode>("Late");
    OvSgMdlParticleSystemNode* pSystem = Instantiate();
    OvSgMdlParticleNode* pShape = Find<OvSgMdlParticleNode>(pSystem);
    ASSERT_NE(pShape, nullptr);
    EXPECT_EQ(pShape->m_pSystem, pSystem);
    EXPECT_NE(pShape->m_pSourceEmitter, nullptr);

    auto* pLate = Make<OvSgMdlParticleNode>(pLateDef, pSystem, 0);
    ASSERT_NE(pLate, nullptr);
    EXPECT_EQ(pLate->m_pSystem, pSystem);
    EXPECT_EQ(pSystem->GetParticleCount(), 2u);
    // Linking by name ran once at the end of the system's instantiation. The late shape is
    // registered and counted, but the emitter that names it is not linked to it.
    EXPECT_EQ(pLate->m_pSourceEmitter, nullptr);

    // With no system above, nothing registers.
    auto* pLoose = Make<OvSgMdlEmitterNode>(pEmitterDef, nullptr, 0);
    ASSERT_NE(pLoose, nullptr);
    EXPECT_EQ(pLoose->m_pSystem, nullptr);
    // The search for a system goes up through the loose emitter and ends without one, so having a
    // parent is not enough to register.
    auto* pLooseShape = Make<OvSgMdlParticleNode>(pShapeDef, pLoose, 0);
    EXPECT_EQ(pLooseShape->m_pSystem, nullptr);
    EXPECT_EQ(pSystem->GetEmitterCount(), 1u);

    // Deleting the system's runtime data cuts every back pointer and link.
    pSystem->DeleteRuntimeData();
    // The shapes outlive the system's runtime data, so a pointer left in them would refer to a
    // system that no longer counts them as members.
    EXPECT_EQ(pShape->m_pSystem, nullptr);
    EXPECT_EQ(pShape->m_pSourceEmitter, nullptr);
    EXPECT_EQ(pLate->m_pSystem, nullptr);
    EXPECT_EQ(pSystem->GetParticleCount(), 0u);
    EXPECT_EQ(pSystem->GetEmitterCount(), 0u);
}

TEST_F(MdlSystemTest, TriggerAndStopTriggerReachEmittersShapesAndFieldsInThatOrder)
{
    // Created in the reverse order, to show the order is by kind.
    Child<RecordingDef<OvDefMdlParticleFieldNode, OvSgMdlParticleFieldNode>>("field");
    Child<RecordingDef<OvDefMdlParticleNode, OvSgMdlParticleNode>>("shape");
    Child<RecordingDef<OvDefMdlEmitterNode, OvSgMdlEmitterNode>>("emitter");
    OvSgMdlParticleSystemNode* pSystem = Instantiate();
    // The trigger bits are cleared and the pause bit is set first, so that the checks below can
    // only pass if Trigger changes both.
    pSystem->m_uiBaseFlags = (pSystem->m_uiBaseFlags & ~Bnf_TriggerMask) | Bnf_Paused;
    CallLog().clear();
    EXPECT_EQ(pSystem->Trigger(nullptr), 1);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"trigger emitter", "trigger shape", "trigger field"}));
    EXPECT_EQ(pSystem->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
    EXPECT_EQ(pSystem->m_uiBaseFlags & Bnf_Paused, 0u);

    CallLog().clear();
    // Stopping uses the same order as triggering and not the reverse: emitters first, then shapes,
    // then fields.
    EXPECT_EQ(pSystem->StopTrigger(nullptr), 1);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"stop emitter", "stop shape", "stop field"}));
    EXPECT_EQ(pSystem->m_uiBaseFlags & Bnf_TriggerMask, 0u);
}
