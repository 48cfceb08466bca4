// Trigger volumes over frames in the window manager's order (update, world
// matrices, late updates, flip): sides and passes, fire counts, children and
// their tags, instigators, watched definitions, types and parents, the nodes that
// are skipped, shapes without a test, the late-update list, the manager's trigger
// node, the debug drawing and the push-into volumes.
#include "logic/OvTriggerVolumeNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OvLogicDrawRecorder.h"
#include "OvLogicTestFixture.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvSgManager.h"
#include "logic/OvDefEventNode.h"
#include "logic/OvSgEventNode.h"
#include "logic/OvTriggerPush.h"
#include "logic/OvTriggerVolumeManager.h"
#include "logic/OvTriggerWatchGroupNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/OvScriptGameServices.h"

using ::testing::ElementsAre;

// A placed test object and its definition (and a derived definition), listed by
// the scene-graph manager.
class TestMover : public OvSgTransformNode
{
    // Supplies the declaration of s_Rtti that is defined below, after the classes. The definition
    // classes and the placed class each need their own.
    OV_DECLARE_NODE_CLASS(TestMover)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
};
class TestMoverDef : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(TestMoverDef)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Builds the placed object for this definition and for TestMoverDefDerived, which inherits it.
    // Both therefore hand out a TestMover, and the two kinds of instance differ in the definition
    // they came from. The reference taken here goes to the caller; MakeMover passes it on to
    // Adopt.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        TestMover* pInstance = new TestMover;
        pInstance->AddRef();
        Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
        InitInstance(pInstance, -1);
        return pInstance;
    }
};
class TestMoverDefDerived : public TestMoverDef
{
    OV_DECLARE_NODE_CLASS(TestMoverDefDerived)
};
OV_RTTI TestMover::s_Rtti(OV_CLASS_KIND_NODE, "TestMover", &OvSgTransformNode::s_Rtti, OvMakeClassId("OTMV"), 0, 600,
                          &OvSgManager::s_pInstance, &OvNewObject<TestMover>);
OV_RTTI TestMoverDef::s_Rtti(OV_CLASS_KIND_NODE, "TestMoverDef", &OvDefTransformNode::s_Rtti, OvMakeClassId("OTMD"), 0,
                             300, &OvSgManager::s_pInstance, &OvNewObject<TestMoverDef>);
// The parent entry names TestMoverDef, not the transform definition. That link is what lets a
// volume watching by type count instances of this class as instances of TestMoverDef.
OV_RTTI TestMoverDefDerived::s_Rtti(OV_CLASS_KIND_NODE, "TestMoverDefDerived", &TestMoverDef::s_Rtti,
                                    OvMakeClassId("OTME"), 0, 300, &OvSgManager::s_pInstance,
                                    &OvNewObject<TestMoverDefDerived>);

namespace
{
// Counts its triggers.
class CountingNode : public OvSgNode
{
public:
    // Counts the call before passing it on, so the count goes up whatever the base class does with
    // the message.
    int Trigger(OvMessage* pMessage) override
    {
        ++m_iTriggers;
        return OvSgNode::Trigger(pMessage);
    }
    int m_iTriggers = 0;
};

// Moves a node in its late update, after the volumes registered before it have
// looked: a correction made once the volumes tested the frame.
class LateMover : public OvSgNode
{
public:
    // Registers again in each update, since the late-update list is emptied every frame. The order
    // of the updates gives the order of the late updates, so this node must come after the volume
    // in the tree.
    void Update() override
    {
        if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
            pWindows->AppendLateUpdate(this);
    }
    void LateUpdate() override
    {
        // The pending flag makes the move a single one, although the node is called in every
        // frame. With no node set it does nothing, which is how a test case lets go of its mover.
        if (!m_pNode || !m_bPending)
            return;
        m_bPending = false;
        // The frame's pass over the world matrices is over by now, so the world matrix is
        // recomputed here by hand. Without that the move would not show in this frame's copy.
        m_pNode->GetLocalMatrixForWrite()->SetTranslation(m_To);
        m_pNode->UpdateWorldMatrix();
    }
    OvSgTransformNode* m_pNode = nullptr;
    OvVector3 m_To;
    bool m_bPending = false;
};

class TriggerVolumeTest : public LogicSceneFixture
{
protected:
    // The manager must be open before any volume is made. The two counters are made without a
    // parent, so they stand outside the scene and are reached through the volume's two trigger
    // pointers alone.
    void SetUp() override
    {
        LogicSceneFixture::SetUp();
        m_pManager = OvTriggerVolumeManager::Get();
        ASSERT_NE(m_pManager, nullptr);
        m_pManager->Open();
        m_pMoverDef = Adopt(new TestMoverDef);
        m_pMoverDef->AddRef();
        m_pMoverDef->SetName("mover");
        m_pTarget = MakeNode<CountingNode>("target", nullptr);
        m_pReverse = MakeNode<CountingNode>("reverse", nullptr);
    }
    void TearDown() override
    {
        // Closed before the scene is taken down, because the manager holds a reference on the last
        // trigger node and Close gives it back.
        m_pManager->Close();
        LogicSceneFixture::TearDown();
    }
    // Packs the settings into one word: the shape in the low bits, the side shifted up by
    // OV_TRIGGER_SIDE_SHIFT, and flags that must already be at their final bits. The sizes keep
    // their defaults; the sphere cases need a radius between 0.9 and 1.1, since 0.9 counts as
    // inside and 1.1 as outside.
    OvDefTriggerVolumeNode* MakeDef(uint32_t uiShape, uint32_t uiSide, uint32_t uiFlags = 0)
    {
        OvDefTriggerVolumeNode* pDef = Adopt(new OvDefTriggerVolumeNode);
        pDef->AddRef();
        pDef->SetName("volume");
        pDef->m_uiStorage = uiShape | (uiSide << OV_TRIGGER_SIDE_SHIFT) | uiFlags;
        return pDef;
    }
    // A volume at the origin watching the node, wired to both counters.
    OvSgTriggerVolumeNode* MakeVolume(OvDefTriggerVolumeNode* pDef, OvNodeBase* pWatched, bool bTargets = true)
    {
        // Id 0, no name and no children, directly under the root. Nodes made later under the same
        // root are updated after it, which the late mover's test depends on.
        auto* pVolume = Adopt(static_cast<OvSgTriggerVolumeNode*>(pDef->CreateInstance(0, nullptr, m_pRoot, 0)));
        pVolume->SetNodeToWatch(pWatched);
        // Without targets both trigger pointers stay unset, so whatever fires must come from the
        // volume's children or from pointers the test sets itself.
        if (bTargets)
        {
            pVolume->SetNodeToTrigger(m_pTarget);
            pVolume->SetNodeToTriggerOnReverse(m_pReverse);
        }
        return pVolume;
    }
    // Makes an instance of the given definition, or of the plain mover definition when none is
    // given. It runs two frames before returning, so volumes that already exist look at the scene
    // meanwhile.
    TestMover* MakeMover(const OvVector3& at, OvSgNode* pParent = nullptr, OvDefNode* pDef = nullptr)
    {
        OvDefNode* pUse = pDef ? pDef : m_pMoverDef;
        auto* pMover = Adopt(static_cast<TestMover*>(pUse->CreateInstance(0, nullptr, pParent ? pParent : m_pRoot, 0)));
        Place(pMover, at);
        Settle();   // at its place in both frame buffers before any volume watches it
        return pMover;
    }
    static void Place(OvSgTransformNode* pNode, const OvVector3& at)
    {
        pNode->GetLocalMatrixForWrite()->SetTranslation(at);
    }
    // Frames until the placement has reached both frame buffers.
    void Settle() { LateFrames(2); }
    // The forward count comes first, the reverse count second. The expected pairs in the tests are
    // written in the same order.
    std::pair<int, int> Fired() const { return {m_pTarget->m_iTriggers, m_pReverse->m_iTriggers}; }

    OvTriggerVolumeManager* m_pManager = nullptr;
    TestMoverDef* m_pMoverDef = nullptr;
    CountingNode* m_pTarget = nullptr;
    CountingNode* m_pReverse = nullptr;
};

using Counts = std::pair<int, int>;

TEST_F(TriggerVolumeTest, SpheresFireOnEnteringAndLeaving)
{
    TestMover* pMover = MakeMover(OvVector3(0.5f, 0, 0));
    OvSgTriggerVolumeNode* pVolume = MakeVolume(MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT), pMover);
    // Starting inside is no crossing: a volume fires on a change of side between two looks, not on
    // being occupied.
    LateFrames(4);   // standing still inside
    EXPECT_EQ(Fired(), Counts(0, 0));

    Place(pMover, OvVector3(5, 0, 0));   // leaving
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(0, 1));
    // Lets both frame copies take the place outside, so that the next step starts at 5 and is one
    // clean entry.
    Settle();
    Place(pMover, OvVector3(0.5f, 0, 0));   // entering
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(1, 1));
    // Both passes count towards the fire count: one leaving and one entering make 2.
    EXPECT_EQ(pVolume->m_iFireCount, 2);
    EXPECT_EQ(m_pManager->GetTriggerNode(), pMover);
    EXPECT_EQ(OvGetScriptGameServices().m_pTriggerVolumes, m_pManager);
    // The frame leaves the late-update list empty, so a volume has to register again in the next
    // frame to be tested.
    EXPECT_EQ(OvWindowManagerBase::Get()->m_LateUpdateList.m_uiCount, 0u);
}

TEST_F(TriggerVolumeTest, EachSideDecidesWhichPassesFire)
{
    // Each case makes one step between two places, and expected holds the forward and the reverse
    // count after that single frame.
    struct Case
    {
        const char* pcName;
        uint32_t uiShape;
        uint32_t uiSide;
        OvVector3 from;
        OvVector3 to;
        Counts expected;
    };
    // A jump from -5 to 5 goes in and out within one step, so it runs both passes, {1, 1}, for
    // front and back alike. Back swaps the two passes, and double sends entering and leaving both
    // to the forward target. For planes, front means moving against z; side 3 runs both passes on
    // a single crossing. The last three shapes have no crossing test, so their step from 3 to the
    // centre gives {0, 0}.
    const Case aCases[] = {
        {"front, jump across", OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT, {-5, 0, 0}, {5, 0, 0}, {1, 1}},
        {"back, jump across", OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_BACK, {-5, 0, 0}, {5, 0, 0}, {1, 1}},
        {"double, entering", OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_DOUBLE, {5, 0, 0}, {0, 0, 0}, {1, 0}},
        {"double, leaving", OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_DOUBLE, {0, 0, 0}, {5, 0, 0}, {1, 0}},
        {"back, entering", OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_BACK, {5, 0, 0}, {0, 0, 0}, {0, 1}},
        {"front plane, against z", OV_TRIGGER_SHAPE_PLANE, OV_TRIGGER_SIDE_FRONT, {0, 0, 1}, {0, 0, -1}, {1, 0}},
        {"front plane, along z", OV_TRIGGER_SHAPE_PLANE, OV_TRIGGER_SIDE_FRONT, {0, 0, -1}, {0, 0, 1}, {0, 1}},
        {"side 3, along z", OV_TRIGGER_SHAPE_PLANE, 3, {0, 0, -1}, {0, 0, 1}, {1, 1}},
        {"side 3, against z", OV_TRIGGER_SHAPE_PLANE, 3, {0, 0, 1}, {0, 0, -1}, {1, 1}},
        {"disk", OV_TRIGGER_SHAPE_DISK, OV_TRIGGER_SIDE_FRONT, {0.5f, 0, 1}, {0.5f, 0, -1}, {1, 0}},
        {"quad", OV_TRIGGER_SHAPE_QUAD, OV_TRIGGER_SIDE_FRONT, {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, {1, 0}},
        {"cylinder", OV_TRIGGER_SHAPE_CYLINDER, OV_TRIGGER_SIDE_FRONT, {3, 0, 0}, {0, 0, 0}, {1, 0}},
        {"none", OV_TRIGGER_SHAPE_NONE, OV_TRIGGER_SIDE_DOUBLE, {3, 0, 0}, {0, 0, 0}, {0, 0}},
        {"aabb", OV_TRIGGER_SHAPE_AABB, OV_TRIGGER_SIDE_DOUBLE, {3, 0, 0}, {0, 0, 0}, {0, 0}},
        {"oobb", OV_TRIGGER_SHAPE_OOBB, OV_TRIGGER_SIDE_DOUBLE, {3, 0, 0}, {0, 0, 0}, {0, 0}},
    };
    // The nodes of earlier cases stay in the scene, so each round clears the counters first and
    // disables its volume and mover at the end. Otherwise an old volume could add to a later
    // case's counts.
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        m_pTarget->m_iTriggers = 0;
        m_pReverse->m_iTriggers = 0;
        TestMover* pMover = MakeMover(c.from);
        OvSgTriggerVolumeNode* pVolume = MakeVolume(MakeDef(c.uiShape, c.uiSide), pMover);
        // Gives the new volume frames in which it sees the mover at its start, so the step that
        // follows has a known beginning.
        Settle();
        Place(pMover, c.to);
        LateFrames(1);
        EXPECT_EQ(Fired(), c.expected);
        pVolume->m_uiBaseFlags &= ~Bnf_Enabled;
        pMover->m_uiBaseFlags &= ~Bnf_Enabled;
    }
}

// A step of any length into or through the sphere (at a few frames a second a
// walker covers half a metre a frame) fires once, the frame it happens in;
// where the node's previous-frame copy was rewritten after the volume looked,
// the movement still starts where the volume saw it; a node put in place (both
// copies written) does not cross.
TEST_F(TriggerVolumeTest, EveryCrossingFiresOnceWhateverTheStepAndTheFrameCopies)
{
    // A case is up to two moves: an optional one made after the volume has looked, then the move
    // of the tested frame, which is either walked or put in place.
    struct Case
    {
        const char* pcName;
        OvVector3 from;
        OvVector3 lateTo;   // moved there after the volume looked, when set
        bool bLate;
        OvVector3 to;       // this frame's move
        bool bPlaced;       // put there with both frame copies written
        Counts expected;
    };
    // The third case passes the centre at a distance of 0.5 while both its ends lie about 1.3
    // away, so a test of the end points alone would miss it. In the fourth the volume last saw the
    // mover at -1.5; the late move takes it to -0.9 and the walk to -0.6. Measured from -0.9 the
    // whole step lies inside and nothing would fire; measured from -1.5 it enters once, {1, 0}.
    const Case aCases[] = {
        {"lands inside in one step", {-1.5f, 0, 0}, {}, false, {-0.9f, 0, 0}, false, {1, 0}},
        {"deep inside in one step", {-3, 0, 0}, {}, false, {-0.1f, 0, 0}, false, {1, 0}},
        {"through in one step", {-1.2f, 0.5f, 0}, {}, false, {1.2f, 0.5f, 0}, false, {1, 1}},
        {"inside after the volume looked, walks on", {-1.5f, 0, 0}, {-0.9f, 0, 0}, true, {-0.6f, 0, 0}, false,
         {1, 0}},
        {"out after the volume looked, walks on", {-0.5f, 0, 0}, {-1.1f, 0, 0}, true, {-1.5f, 0, 0}, false, {0, 1}},
        {"put inside", {-3, 0, 0}, {}, false, {-0.2f, 0, 0}, true, {0, 0}},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        m_pTarget->m_iTriggers = 0;
        m_pReverse->m_iTriggers = 0;
        TestMover* pMover = MakeMover(c.from);
        OvSgTriggerVolumeNode* pVolume = MakeVolume(MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT), pMover);
        LateMover* pLate = MakeNode<LateMover>("late mover", m_pRoot);   // after the volume in the late updates
        // The late mover gets its node now but stays idle until the pending flag is set, so the
        // settling frames do not move anything.
        pLate->m_pNode = pMover;
        Settle();
        if (c.bLate)
        {
            // In this frame the volume looks first and sees the mover unmoved, then the late mover
            // shifts it. Hence no count yet, though the mover already stands on the other side.
            pLate->m_To = c.lateTo;
            pLate->m_bPending = true;
            LateFrames(1);
            EXPECT_EQ(Fired(), Counts(0, 0)) << "the volume looked before the move";
        }
        Place(pMover, c.to);
        if (c.bPlaced)
        {
            // The first call computes the new world matrix and the second brings the other frame
            // copy up to it. With both copies equal there is no movement left to test, so nothing
            // fires even though the mover went from outside to inside.
            pMover->UpdateWorldMatrix();
            pMover->CommitWorldMatrix();
        }
        LateFrames(1);
        EXPECT_EQ(Fired(), c.expected);
        // Shows that the crossing is used up: a start point kept from before the step would make
        // it fire again in the following frames.
        LateFrames(3);   // standing: nothing more
        EXPECT_EQ(Fired(), c.expected);
        pVolume->m_uiBaseFlags &= ~Bnf_Enabled;
        pMover->m_uiBaseFlags &= ~Bnf_Enabled;
        // The late mover stays in the tree and keeps registering in later cases, so its pointer is
        // cleared to leave this mover alone.
        pLate->m_pNode = nullptr;
    }
}

// The limit is compared between frames, not between crossings. With a limit of 1, two movers
// entering in the same frame both fire and the count ends at 2; from the next frame on the volume
// is silent until it is reset.
TEST_F(TriggerVolumeTest, MaxFireCountCountsTheWholeFrameThenSilence)
{
    auto* pDerived = Adopt(new TestMoverDefDerived);
    pDerived->AddRef();
    TestMover* pA = MakeMover(OvVector3(5, 0, 0));
    TestMover* pB = MakeMover(OvVector3(0, 5, 0), nullptr, pDerived);
    // Watches the definition with the type flag, so instances of TestMoverDef and of the class
    // derived from it are both looked at.
    OvSgTriggerVolumeNode* pVolume = MakeVolume(
        MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT, OV_TRIGGER_WATCH_NODE_TYPE), m_pMoverDef);
    pVolume->m_iMaxFireCount = 1;
    Settle();
    Place(pA, OvVector3(0.2f, 0, 0));
    Place(pB, OvVector3(0, 0.2f, 0));   // a derived definition's instance counts by type
    LateFrames(1);
    EXPECT_EQ(pVolume->m_iFireCount, 2);
    EXPECT_EQ(Fired(), Counts(2, 0));
    // Leaving would run the reverse pass for each mover, and coming back the forward pass. The
    // counts staying at {2, 0} shows that the limit silences both.
    Place(pA, OvVector3(5, 0, 0));
    Place(pB, OvVector3(0, 5, 0));
    LateFrames(3);
    Place(pA, OvVector3(0.2f, 0, 0));
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(2, 0));
    // After a reset the next crossing (leaving: the reverse pass) fires again.
    pVolume->Reset(nullptr);
    // The reset clears the volume's own count, while the counters of the test nodes run on. The
    // leaving step below therefore adds to them and gives {2, 1}.
    EXPECT_EQ(pVolume->m_iFireCount, 0);
    Place(pA, OvVector3(5, 0, 0));
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(2, 1));
}

// Without the type flag an instance must come from the watched definition itself.
TEST_F(TriggerVolumeTest, WatchingADefinitionWithoutTypeTakesOnlyItsOwnInstances)
{
    auto* pDerived = Adopt(new TestMoverDefDerived);
    pDerived->AddRef();
    TestMover* pOwn = MakeMover(OvVector3(5, 0, 0));
    TestMover* pOther = MakeMover(OvVector3(0, 5, 0), nullptr, pDerived);
    MakeVolume(MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT), m_pMoverDef);
    Settle();
    // The derived instance crosses first and alone, so the zero below can be put down to its
    // definition. It then stays inside and adds nothing when the other one enters.
    Place(pOther, OvVector3(0, 0.2f, 0));
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(0, 0));
    Place(pOwn, OvVector3(0.2f, 0, 0));
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(1, 0));
}

// Children take part by their tag: those without one and those tagged "notag" run in the forward
// pass, "onREVERSE" puts a child in the reverse pass, and a tag of another kind keeps it out of
// the forward pass. No target nodes are set, so the counts come from the children alone.
TEST_F(TriggerVolumeTest, ChildrenFireByTagAndEventsNameTheCrossingNode)
{
    TestMover* pMover = MakeMover(OvVector3(5, 0, 0));
    OvSgTriggerVolumeNode* pVolume = MakeVolume(
        MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT, OV_TRIGGER_CHILDREN | OV_TRIGGER_CHILDREN_ON_REVERSE),
        pMover, false);
    CountingNode* pUntagged = MakeNode<CountingNode>("untagged", pVolume);
    CountingNode* pNoTag = MakeNode<CountingNode>("notag", pVolume);
    pNoTag->SetTag("notag");
    CountingNode* pReverseChild = MakeNode<CountingNode>("reverse child", pVolume);
    pReverseChild->SetTag("onREVERSE");
    CountingNode* pOther = MakeNode<CountingNode>("other", pVolume);
    pOther->SetTag("Elsewhere");
    OvDefEventNode* pEventDef = Adopt(new OvDefEventNode);
    pEventDef->AddRef();
    // The names have to be in place before ResolveIds, which turns them into the ids a message is
    // delivered by. The event is then created as an untagged child of the volume and so rings in
    // the forward pass.
    pEventDef->m_Message.m_uiDestination = OV_EVENT_DEST_SYSTEM;
    pEventDef->m_Message.m_CategoryName = "ALPHA";
    pEventDef->m_Message.ResolveIds();
    Adopt(pEventDef->CreateInstance(0, "bell", pVolume, 0));
    Settle();

    Place(pMover, OvVector3(0.2f, 0, 0));
    LateFrames(1);
    EXPECT_EQ(pUntagged->m_iTriggers, 1);
    EXPECT_EQ(pNoTag->m_iTriggers, 1);
    EXPECT_EQ(pReverseChild->m_iTriggers, 0);
    EXPECT_EQ(pOther->m_iTriggers, 0);
    ASSERT_EQ(m_Alpha.m_Deliveries.size(), 1u);
    // The message names the mover that crossed as its sender, not the volume or the event node, so
    // a receiver can tell who set it off.
    EXPECT_EQ(m_Alpha.m_Deliveries[0].pSender, pMover);

    Place(pMover, OvVector3(5, 0, 0));
    LateFrames(1);
    // Leaving reaches the reverse child alone: the untagged child and the event keep the single
    // call they had from entering.
    EXPECT_EQ(pUntagged->m_iTriggers, 1);
    EXPECT_EQ(pReverseChild->m_iTriggers, 1);
    EXPECT_EQ(m_Alpha.m_Deliveries.size(), 1u);
}

// The volume has a child but not the flag that triggers children, and no target either. With
// nobody to tell, the pass is left out as a whole: no fire is counted and the manager's trigger
// node stays unset, although the mover really enters.
TEST_F(TriggerVolumeTest, WithoutTargetOrChildrenTheForwardPassNeverRuns)
{
    TestMover* pMover = MakeMover(OvVector3(5, 0, 0));
    OvSgTriggerVolumeNode* pVolume = MakeVolume(MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT), pMover, false);
    CountingNode* pChild = MakeNode<CountingNode>("child", pVolume);
    Settle();
    Place(pMover, OvVector3(0, 0, 0));
    LateFrames(1);
    EXPECT_EQ(pVolume->m_iFireCount, 0);
    EXPECT_EQ(pChild->m_iTriggers, 0);
    EXPECT_EQ(m_pManager->GetTriggerNode(), nullptr);
}

TEST_F(TriggerVolumeTest, WatchGroupsWithParentsAndTheNodesThatAreSkipped)
{
    auto* pGroupDef = Adopt(new OvDefTriggerWatchGroupNode);
    pGroupDef->AddRef();
    TestMover* pCarrier = MakeMover(OvVector3(5, 0, 0));
    // The group's instance hangs under the carrier. The volume finds the instance by its
    // definition, and the parents flag makes it test the carrier instead, which is also what the
    // manager then names as trigger node.
    Adopt(pGroupDef->CreateInstance(0, nullptr, pCarrier, 0));
    MakeVolume(MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT, OV_TRIGGER_WATCH_PARENTS), pGroupDef);
    Settle();
    Place(pCarrier, OvVector3(0, 0, 0));
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(1, 0));
    EXPECT_EQ(m_pManager->GetTriggerNode(), pCarrier);

    // Skipped: another volume, a node inside an instance copy, a node not updating,
    // the volume itself.
    struct Case
    {
        const char* pcName;
        int iKind;
    };
    for (const Case& c : {Case{"other volume", 0}, Case{"instance copy", 1}, Case{"not updating", 2}, Case{"itself", 3}})
    {
        SCOPED_TRACE(c.pcName);
        m_pTarget->m_iTriggers = 0;
        // The double side sends entering and leaving both to the forward target, so one counter is
        // enough to notice either. The watched node is set afterwards because one case watches the
        // volume itself.
        OvSgTriggerVolumeNode* pVolume = MakeVolume(MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_DOUBLE), nullptr);
        OvSgTransformNode* pWatched = nullptr;
        if (c.iKind == 0)
            pWatched = MakeVolume(MakeDef(OV_TRIGGER_SHAPE_NONE, 0), nullptr, false);
        else if (c.iKind == 3)
            pWatched = pVolume;
        else
            pWatched = MakeMover(OvVector3(5, 0, 0));
        if (c.iKind == 1)
            pWatched->m_uiExtFlags |= 0x00080000u;
        pVolume->SetNodeToWatch(pWatched);
        Settle();
        // Cleared after settling, so the mover has first been updated normally and both frame
        // copies hold its start at 5. The step to 0.1 would fire for a node that is still
        // updating.
        if (c.iKind == 2)
            pWatched->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
        Place(pWatched, OvVector3(0.1f, 0, 0));
        pWatched->UpdateWorldMatrix();   // also the node that is not updated moves
        LateFrames(1);
        EXPECT_EQ(m_pTarget->m_iTriggers, 0);
        pVolume->m_uiBaseFlags &= ~Bnf_Enabled;
    }
}

TEST_F(TriggerVolumeTest, AVolumeUpdatedTwiceIsTestedTwice)
{
    TestMover* pMover = MakeMover(OvVector3(5, 0, 0));
    OvSgTriggerVolumeNode* pVolume = MakeVolume(MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT), pMover);
    Settle();
    Place(pMover, OvVector3(0, 0, 0));
    // The call by hand registers the volume once and the frame's own update registers it again.
    // The list does not merge the two, and each entry runs the whole test, so one entry into the
    // sphere fires twice.
    pVolume->Update();   // a second registration in this frame
    LateFrames(1);
    EXPECT_EQ(pVolume->m_iFireCount, 2);
    EXPECT_EQ(Fired(), Counts(2, 0));
}

TEST_F(TriggerVolumeTest, TheTriggerNodeIsHeldUntilReplacedResetOrClosed)
{
    TestMover* pMover = MakeMover(OvVector3(5, 0, 0));
    // The count is read after creation, so the checks below measure just the manager's share: one
    // reference while the mover is the trigger node, none once it has been replaced, reset or
    // closed away.
    const int32_t iCount = pMover->GetRefCount();
    m_pManager->SetTriggerNode(pMover);
    EXPECT_EQ(pMover->GetRefCount(), iCount + 1);
    EXPECT_EQ(OvGetScriptGameServices().m_pTriggerVolumes->GetTriggerNode(), pMover);
    m_pManager->SetTriggerNode(m_pRoot);
    EXPECT_EQ(pMover->GetRefCount(), iCount);
    m_pManager->SetTriggerNode(pMover);
    m_pManager->Reset(nullptr);
    EXPECT_EQ(m_pManager->GetTriggerNode(), nullptr);
    EXPECT_EQ(pMover->GetRefCount(), iCount);
    m_pManager->SetTriggerNode(pMover);
    m_pManager->Close();
    EXPECT_EQ(pMover->GetRefCount(), iCount);
    EXPECT_EQ(OvGetScriptGameServices().m_pTriggerVolumes, nullptr);
    // Opened again to leave the manager as SetUp did, because TearDown closes it once more.
    m_pManager->Open();
}

TEST_F(TriggerVolumeTest, DebugDrawingShowsTheShapeAndItsWiring)
{
    TestMover* pMover = MakeMover(OvVector3(0, 4, 0));
    OvDefTriggerVolumeNode* pDef = MakeDef(OV_TRIGGER_SHAPE_SPHERE, OV_TRIGGER_SIDE_FRONT);
    // The instance draws with the definition's radius times its own multiplier, 2.0 * 0.5 = 1.0,
    // and at the definition's offset of (1,0,0), since the instance itself stands at the origin.
    pDef->m_fRadius = 2.0f;
    pDef->m_LocalToWorld.SetTranslation(OvVector3(1, 0, 0));
    OvSgTriggerVolumeNode* pVolume = MakeVolume(pDef, pMover, false);
    TestMover* pTarget = MakeMover(OvVector3(0, 0, 7));
    pVolume->SetNodeToTrigger(pTarget);
    pVolume->m_fRadiusMul = 0.5f;
    Settle();
    EXPECT_NE(pVolume->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
    {
        OvLogicDrawRecorder recorder;
        pVolume->DebugRender();
        // The calls are compared in order: the shape, then a line from its centre to the watched
        // node, then one to the trigger target.
        EXPECT_THAT(recorder.m_Calls, ElementsAre("sphere (1,0,0) r1.000000 s16", "line ff00ffff (1,0,0) -> (0,4,0)",
                                                  "line ffff8000 (1,0,0) -> (0,0,7)"));
    }
    {
        OvLogicDrawRecorder recorder;
        // The definition draws itself with its own radius of 2, without the instance's multiplier
        // and without lines, as the wiring belongs to the instance.
        pDef->m_LocalToWorld.SetTranslation(OvVector3(9, 0, 0));
        pDef->DebugRender();
        EXPECT_THAT(recorder.m_Calls, ElementsAre("sphere (9,0,0) r2.000000 s16"));
    }
    // Overwrites the whole storage word, so side and flags drop to zero along with the change of
    // shape. Neither the definition nor the instance may draw a sphere or a text for these shapes.
    for (uint32_t uiShape : {OV_TRIGGER_SHAPE_NONE, OV_TRIGGER_SHAPE_AABB, OV_TRIGGER_SHAPE_OOBB})
    {
        OvLogicDrawRecorder recorder;
        pDef->m_uiStorage = uiShape;
        pDef->DebugRender();
        pVolume->DebugRender();
        EXPECT_EQ(recorder.Of("sphere").size(), 0u);
        EXPECT_TRUE(recorder.Texts().empty());
    }
}

TEST_F(TriggerVolumeTest, AttributesOfTheVolumeClasses)
{
    // Lists the direct children of a root in order. Group headings such as "Volume Shape" are
    // siblings of the values below them, so they appear in the same flat list, and adding,
    // renaming or moving an attribute changes the expected names.
    auto names = [](const OvAttribute& root) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < root.GetChildCount(); ++i)
            out.push_back(root.GetChild(i)->m_Name.GetCString());
        return out;
    };
    EXPECT_THAT(names(OvDefTriggerVolumeNode::s_Rtti.m_RootAttribute),
                ElementsAre("Volume Shape", "Storage", "Shape", "Parameters", "Width", "Height", "Depth", "Radius",
                            "Activation Direction", "Side", "Trigger Children", "m_bChildren",
                            "m_bChildrenOnReverse", "Watch Node", "NodeToWatch", "WatchNodeType",
                            "WatchNodesParent"));
    EXPECT_THAT(names(OvSgTriggerVolumeNode::s_Rtti.m_RootAttribute),
                ElementsAre("Parameter Modifiers", "WidthMul", "HeightMul", "DepthMul", "RadiusMul", "FireCount",
                            "MaxFireCount", "NodeToWatch", "NodeToTrigger", "NodeToTriggerOnReverse"));
    EXPECT_STREQ(OvTriggerVolumeManager::s_Rtti.m_pcCategory, "AI");
    EXPECT_EQ(OvTriggerVolumeManager::s_Rtti.m_iObjectCount, 30);
    // The enum has eight names and SPHERE is the last, at index 7. A name added or moved before it
    // shifts that index.
    const OvAttribute* pShape = OvDefTriggerVolumeNode::s_Rtti.m_RootAttribute.FindChild("Shape");
    ASSERT_EQ(pShape->m_EnumNames.GetCount(), 8);
    EXPECT_TRUE(pShape->m_EnumNames[7].IsEqualCString("SPHERE"));
}
}  // namespace

namespace
{
// A walker's intent, as an actor under its body tells it.
class TestWalker : public OvSgNode, public OvTriggerWalker
{
public:
    // A zero vector stands for not walking; the caller then gets false and its direction is left
    // unwritten. The exact comparison is enough because the test assigns either an empty vector or
    // a unit direction.
    bool GetIntendedWalk(OvVector3& rDirection) const override
    {
        if (m_Walk.LengthSquared() == 0.0f)
            return false;
        rDirection = m_Walk;
        return true;
    }
    OvVector3 m_Walk;
};
}  // namespace

// A push-into volume on a 0.6 m box (grown by the body's 0.375 m half width,
// a step of 0.3 m): the body stands 0.5 m before the -z face
// and the walker under it holds the way it means to walk. A push fires once,
// however long it is held; letting go and pushing again, or a frame the volume
// does not look (the room held by a game), makes a new push. Standing against
// the box without pushing, walking along it or away, and the reverse pass fire
// nothing.
TEST_F(TriggerVolumeTest, PushIntoFiresOncePerPushAndNeverForAWalkAlong)
{
    OvDefTriggerVolumeNode* pDef = MakeDef(OV_TRIGGER_SHAPE_OOBB, OV_TRIGGER_SIDE_FRONT, OV_TRIGGER_PUSH_INTO);
    // Half sizes: 0.3 of the box plus 0.375 of the body gives 0.675, so the grown face lies at z =
    // -0.675. The body at -0.8 is 0.125 outside it, and a step of 0.3 along +z reaches -0.5,
    // inside. The radius field carries that step.
    pDef->m_fWidth = pDef->m_fDepth = 0.675f;
    pDef->m_fHeight = 0.3f;
    pDef->m_fRadius = 0.3f;
    TestMover* pBody = MakeMover(OvVector3(0.0f, -0.3f, -0.8f));
    // Hung under the body, not beside it: the volume watches the body and takes the intent from
    // the walker below.
    TestWalker* pWalker = MakeNode<TestWalker>("walker", pBody);
    OvSgTriggerVolumeNode* pVolume = MakeVolume(pDef, pBody);
    Settle();
    EXPECT_EQ(Fired(), Counts(0, 0)) << "standing against it";

    pWalker->m_Walk = OvVector3(0, 0, 1);
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(1, 0)) << "pushing";
    EXPECT_EQ(m_pManager->GetTriggerNode(), pBody);
    // The body does not move during these frames. What is remembered is the push itself, so
    // holding the direction adds nothing.
    LateFrames(5);
    EXPECT_EQ(Fired(), Counts(1, 0)) << "still pushing";

    // Turning away ends the push, so the same direction taken up again afterwards counts as a new
    // one.
    pWalker->m_Walk = OvVector3(0, 0, -1);
    LateFrames(2);
    EXPECT_EQ(Fired(), Counts(1, 0)) << "backing away";
    pWalker->m_Walk = OvVector3(0, 0, 1);
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(2, 0)) << "pushing again";

    // The walker keeps pushing throughout. Missing a single look is enough to forget the push, so
    // the first look after it fires again and the count goes from 2 to 3.
    pVolume->m_uiBaseFlags &= ~Bnf_Enabled;   // the room held for a frame
    LateFrames(1);
    pVolume->m_uiBaseFlags |= Bnf_Enabled;
    LateFrames(1);
    EXPECT_EQ(Fired(), Counts(3, 0)) << "pushing on after a frame the volume did not look";

    // One frame without a walk ends the last push before the body is moved elsewhere.
    pWalker->m_Walk = OvVector3();
    LateFrames(1);
    // Two lanes beside the box, 0.675 + 0.3 and 0.675 + 0.8. The body walks along z from -1.5 to
    // -1.5 + 9 * 0.3 = 1.2, past the full depth of the grown box, and the direction of the walk
    // leads past the side face, not into it.
    for (float fX : {0.975f, 1.475f})
    {
        Place(pBody, OvVector3(fX, -0.3f, -1.5f));
        Settle();
        pWalker->m_Walk = OvVector3(0, 0, 1);
        for (int i = 0; i < 10; ++i)
        {
            Place(pBody, OvVector3(fX, -0.3f, -1.5f + 0.3f * float(i)));
            LateFrames(1);
        }
        // The walk is cleared before the next lane puts the body back at -1.5, so that jump
        // happens without any intent to push.
        pWalker->m_Walk = OvVector3();
        EXPECT_EQ(Fired(), Counts(3, 0)) << "walking past at " << fX - 0.675f << " m";
    }
    // The volume's own count matches the three forward calls, so no reverse pass was counted along
    // the way.
    EXPECT_EQ(pVolume->m_iFireCount, 3);
}
