// Project and workspace loading: entry keys, definition and instance entries,
// membership and load marks, workspaces with their end-of-load step, and an act
// requested through the file manager's loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvManagerBase.h"
#include "core/OvMenu.h"
#include "core/OvMessage.h"
#include "core/OvSgNode.h"
#include "core/OvTestApplication.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvApp.h"
#include "runtime/OvAsyncFileJob.h"
#include "runtime/OvDefAsyncFileHandle.h"
#include "runtime/OvDefImageFormat.h"
#include "runtime/OvDefFileNode.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvImageWriter.h"
#include "tools/pack/OvPackWorldHeaders.h"
#include "world/OvDefProjectNode.h"
#include "world/OvDefSceneNode.h"
#include "world/OvDefWorkspaceNode.h"
#include "world/OvProjectManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"
#include "world/OvWorkspaceManager.h"

namespace fs = std::filesystem;

namespace
{
// A manager of test definitions and instances, with one setting its entries read.
class OvTestWorldManager : public OvManagerBase, public OvProjectWindowHooks
{
public:
    // Only the last camera is kept and the window is ignored, so a test can compare this field
    // with its own default camera after a load.
    void SetWindowCamera(OvSgNode* pWindow, OvSgNode* pCamera) override { m_pCamera = pCamera; }
    // Listing a window twice leaves one entry. That lets a test load the same file two times and
    // still expect a list of exactly one pointer.
    void AddWindowOnce(OvSgNode* pWindow) override
    {
        if (std::find(m_Windows.begin(), m_Windows.end(), pWindow) == m_Windows.end())
            m_Windows.push_back(pWindow);
    }
    // Neither this pointer nor the window list below takes a reference. A test that fills them
    // must clear them before its nodes are released, because the manager is shared by the tests of
    // the suite and would carry stale pointers into the next one.
    OvSgNode* m_pCamera = nullptr;
    std::vector<OvSgNode*> m_Windows;

    static OV_RTTI s_Rtti;
    // The class records below store the address of this pointer, not its value. They are built
    // during static initialisation, when it is still null, and see the manager once it has been
    // created.
    static OvNodeBase* s_pInstance;
    OvTestWorldManager() { SetName("OvTestWorldManager"); }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        // Binds the element to the member by address, so a Setting element inside an
        // OvTestWorldManager block of an entry writes straight into m_uiSetting.
        pRoot->AddAttribute("Setting", MakeAttributeType(ATTR_TYPE_U32), &m_uiSetting);
    }
    uint32_t m_uiSetting = 0;
};
OvNodeBase* OvTestWorldManager::s_pInstance = nullptr;
OV_RTTI OvTestWorldManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvTestWorldManager", &OvManagerBase::s_Rtti,
                                   OvMakeClassId("OqWM"), 0, 240, &OvTestWorldManager::s_pInstance,
                                   &OvNewObject<OvTestWorldManager>);

// The instance class that OvTestWorldDef creates and that entry keys name as OqWS. It offers one
// plain value and one node pointer, so tests can tell reading a number from resolving a name to a
// node.
class OvTestWorldInstance : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvTestWorldInstance)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        pRoot->AddAttribute("Value", MakeAttributeType(ATTR_TYPE_U32), &m_uiValue);
        // In a file the target is written as a node name. It becomes a pointer only if that node
        // can be found when the links are resolved; otherwise the member stays null.
        pRoot->AddAttribute("Target", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &m_pTarget);
    }
    // The pointer is counted, so the reference is given back here. Without this a target would
    // outlive the tests that made it.
    ~OvTestWorldInstance() override { OvNodeBase::Release(m_pTarget); }
    uint32_t m_uiValue = 0;
    OvNodeBase* m_pTarget = nullptr;  // counted
};
OV_RTTI OvTestWorldInstance::s_Rtti(OV_CLASS_KIND_NODE, "OvTestWorldInstance", &OvSgNode::s_Rtti, OvMakeClassId("OqWS"),
                                    0, 400, &OvTestWorldManager::s_pInstance, &OvNewObject<OvTestWorldInstance>);

// Stands in for the window class of the window manager.
class OvTestWindow : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvTestWindow)
};
// The id OWIN is what makes the loader treat an entry as a window: it is then made without a
// parent text and passed through the window hooks of the manager above.
OV_RTTI OvTestWindow::s_Rtti(OV_CLASS_KIND_NODE, "OvTestWindow", &OvSgNode::s_Rtti, OvMakeClassId("OWIN"), 0, 400,
                             &OvTestWorldManager::s_pInstance, &OvNewObject<OvTestWindow>);

// Stands in for the spline element class.
class OvTestSplineElement : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvTestSplineElement)
};
// The id OSNT matters here, not the class body. The loader leaves the definition-missing bit off
// instances of this id, which one test below compares with a plain instance.
OV_RTTI OvTestSplineElement::s_Rtti(OV_CLASS_KIND_NODE, "OvTestSplineElement", &OvSgNode::s_Rtti, OvMakeClassId("OSNT"),
                                    0, 400, &OvTestWorldManager::s_pInstance, &OvNewObject<OvTestSplineElement>);

// A window that takes scenes, recording the scenes it was given.
class OvTestSceneWindow : public OvSgNode, public OvSceneWindowInterface
{
    OV_DECLARE_NODE_CLASS(OvTestSceneWindow)
public:
    ~OvTestSceneWindow() override
    {
        // Pays back the reference AddScene took for each recorded scene. A scene handed over twice
        // is listed twice and released twice, so the counts stay balanced.
        for (OvSgNode* pScene : m_Scenes)
            OvNodeBase::Release(pScene);
    }
    void AddScene(OvSgNode* pScene) override
    {
        // Takes the reference before storing the pointer, so the scene stays valid for as long as
        // the window lists it.
        pScene->AddRef();
        m_Scenes.push_back(pScene);
    }
    std::vector<OvSgNode*> m_Scenes;  // counted
};
OV_RTTI OvTestSceneWindow::s_Rtti(OV_CLASS_KIND_NODE, "OvTestSceneWindow", &OvSgNode::s_Rtti, OvMakeClassId("OqSW"), 0,
                                  400, &OvTestWorldManager::s_pInstance, &OvNewObject<OvTestSceneWindow>);

class OvTestWorldDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvTestWorldDef)
public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        pRoot->AddAttribute("Value", MakeAttributeType(ATTR_TYPE_U32), &m_uiValue);
    }
    // Makes the instance class by hand, lets Instantiate connect it to this definition, its id,
    // name and parent, and then adds one reference that belongs to the caller. A caller that drops
    // the result without releasing it leaks the instance.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        auto* pInstance = new OvTestWorldInstance;
        Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
        pInstance->AddRef();
        return pInstance;
    }
    uint32_t m_uiValue = 0;
};
OV_RTTI OvTestWorldDef::s_Rtti(OV_CLASS_KIND_NODE, "OvTestWorldDef", &OvDefNode::s_Rtti, OvMakeClassId("OqWD"), 0,
                               OV_DEF_NODE_STORED_SIZE, &OvTestWorldManager::s_pInstance, &OvNewObject<OvTestWorldDef>);

// Owns one reference to a node for the length of a scope. It takes over a reference the caller
// already has and does not add one, so a freshly constructed node needs an AddRef of its own
// first. It may hold null, as it does for a file that could not be loaded.
template <class T> struct Held
{
    explicit Held(T* pNode = nullptr) : p(pNode) {}
    ~Held() { OvNodeBase::Release(p); }
    // Copying is forbidden because two holders of one reference would both release it.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return p; }
    T* p;
};

class OvProjectManagerTest : public ::testing::Test
{
protected:
    // Runs once, before the first test, with an application object that lives only for this call.
    // The managers and numbered classes stay behind for the whole suite, which is why each test
    // prefixes its node names with its own tag.
    static void SetUpTestSuite()
    {
        OvApp app;
        OvTestBuildAndNumberClasses();
    }

    void SetUp() override
    {
        m_pProjects = OvProjectManager::Get();
        m_pWorkspaces = OvWorkspaceManager::Get();
        // The cast gives null when the manager was never created or is of another class; the
        // assertion below then stops the test before anything is dereferenced.
        m_pWorld = dynamic_cast<OvTestWorldManager*>(OvTestWorldManager::s_pInstance);
        m_pFiles = OvFileManager::Get();
        ASSERT_TRUE(m_pProjects && m_pWorkspaces && m_pWorld && m_pFiles);
        // Links the managers by hand into one chain: world, projects, workspaces, files, end. The
        // chain has to end in null at the file manager, and a test that needs a further manager
        // appends it there and must unlink it again.
        m_App.m_pFirstManager = m_pWorld;
        m_pWorld->m_pNextManager = m_pProjects;
        m_pProjects->m_pNextManager = m_pWorkspaces;
        m_pWorkspaces->m_pNextManager = m_pFiles;
        m_pFiles->m_pNextManager = nullptr;
        // Fills only the slots that these tests need in common. Window, camera, shadow and scene
        // graph slots are set by the tests concerned and emptied again in TearDown.
        m_App.m_apCachedManagers[OvCached_Project] = m_pProjects;
        m_App.m_apCachedManagers[OvCached_Workspace] = m_pWorkspaces;
        m_App.m_apCachedManagers[OvCached_File] = m_pFiles;
        static int s_iCounter = 0;
        // The process id keeps parallel runs apart and the counter keeps tests of one run apart.
        // In process 4711 the second test gets the folder ovworld-4711-2 and, from the same
        // counter, the tag T2.
        m_Folder =
            fs::temp_directory_path() / ("ovworld-" + std::to_string(::getpid()) + "-" + std::to_string(++s_iCounter));
        fs::create_directories(m_Folder);
        // Taken after the counter was raised, so folder and tag carry the same number. Nodes can
        // survive in the shared managers, and the tag stops a later test from finding one by name.
        m_Tag = "T" + std::to_string(s_iCounter);
    }
    void TearDown() override
    {
        // Must come first: nodes waiting for deletion are destroyed while the managers are still
        // linked and cached. The holders in the test body have released their references by now,
        // since its locals end before TearDown runs.
        m_App.FlushAllDeferredDeletions();
        m_App.m_pFirstManager = nullptr;
        for (int i = 0; i < OvCached_Count; ++i)
            m_App.m_apCachedManagers[i] = nullptr;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn into a failure of the test.
        std::error_code error;
        fs::remove_all(m_Folder, error);
    }

    // Creates or overwrites a file in the test's folder and returns its full path. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before a loader
    // opens the path.
    std::string Write(const std::string& name, const std::string& text)
    {
        const fs::path path = m_Folder / name;
        std::ofstream(path) << text;
        return path.string();
    }
    // A definition entry of the test class.
    std::string Def(const std::string& name, const std::string& inner = "") const
    {
        return "<D-OqWM-OqWD><OvNodeName>" + name + "</OvNodeName>" + inner + "</D-OqWM-OqWD>";
    }
    // Builds an instance entry with the name first, the inner elements next and the definition
    // name last. Inst("Oak", "Tree", Parent("Root")) gives a key I-OqWM-OqWS holding OvNodeName,
    // OvParent and OvDefNodeName in that order.
    std::string Inst(const std::string& name, const std::string& def, const std::string& inner = "") const
    {
        return "<I-OqWM-OqWS><OvNodeName>" + name + "</OvNodeName>" + inner + "<OvDefNodeName>" + def +
               "</OvDefNodeName></I-OqWM-OqWS>";
    }
    // A parent is written as manager id, class id and name, for example OqWM-OqWS:Root. The name
    // may belong to no node at all; several tests pass such a name just to satisfy the loader's
    // demand for a parent text.
    static std::string Parent(const std::string& name) { return "<OvParent>OqWM-OqWS:" + name + "</OvParent>"; }
    static std::string DefParent(const std::string& name) { return "<OvParent>OqWM-OqWD:" + name + "</OvParent>"; }
    static std::string Stamp(const std::string& stamp)
    {
        return "<OvSgNode><TimeStamp>" + stamp + "</TimeStamp></OvSgNode>";
    }
    // Wraps the entries in the root element that the writer uses. Calling it again with the same
    // name replaces the file, which the reload tests depend on.
    std::string Project(const std::string& name, const std::string& entries)
    {
        return Write(name, "<OrvaneKilnProject>" + entries + "</OrvaneKilnProject>");
    }

    // Returns a borrowed pointer, so callers must not release it. The result is null if no
    // definition has the name or if the one found is of another class.
    OvTestWorldDef* FindDef(const std::string& name)
    {
        OvDefNode* pDef = m_pWorld->FindDefNodeByName(name.c_str());
        OvNodeBase::Release(pDef);  // the manager's list keeps it
        return dynamic_cast<OvTestWorldDef*>(pDef);
    }
    // Borrowed like the result of FindDef, and null for an unknown name. If several instances
    // share a name only one of them comes back, so tests about duplicates use CountInstances.
    OvTestWorldInstance* FindInstance(const std::string& name)
    {
        OvSgNode* pNode = m_pWorld->FindSgNodeByName(name.c_str());
        OvNodeBase::Release(pNode);
        return dynamic_cast<OvTestWorldInstance*>(pNode);
    }
    int CountInstances(const std::string& name)
    {
        int iCount = 0;
        // Walks the manager's whole instance list rather than a project's, so copies held by
        // different projects are counted too.
        for (OvSgNode* p = m_pWorld->GetFirstSgNode(); p; p = p->m_pNextInstance)
            iCount += std::string(p->GetNameOrDefault()) == name ? 1 : 0;
        return iCount;
    }
    // Reads the file even if a project of that path is already held, unlike Load. FinishLoad then
    // hooks the queued parents and clears the load marks. The returned reference belongs to the
    // caller.
    OvDefProjectNode* Reload(const std::string& path)
    {
        OvDefProjectNode* pProject = m_pProjects->LoadProjectFile(path.c_str(), 0, nullptr, nullptr, 0);
        m_pWorkspaces->FinishLoad();
        return pProject;
    }
    // Gives back the held project when one of that name exists and reads the file only otherwise.
    // The end-of-load step follows in both cases, so the queue of pending parents is empty on
    // return.
    OvDefProjectNode* Load(const std::string& path)
    {
        OvDefProjectNode* pProject = m_pProjects->FindOrLoadProject(path.c_str(), 0, nullptr, nullptr, 0);
        m_pWorkspaces->FinishLoad();
        return pProject;
    }

    OvApp m_App;
    OvProjectManager* m_pProjects = nullptr;
    OvWorkspaceManager* m_pWorkspaces = nullptr;
    OvTestWorldManager* m_pWorld = nullptr;
    OvFileManager* m_pFiles = nullptr;
    fs::path m_Folder;
    std::string m_Tag;
};
}  // namespace

// --- Entry keys ----------------------------------------------------------------------------------

TEST(OvEntryKeyTest, KeysAndParentTextsParseAsTheLoaderReadsThem)
{
    struct Case
    {
        const char* pcKey;
        bool bInstance;
        OvClassId cManager;
        OvClassId cNode;
    };
    const OvClassId W = OvMakeClassId("OqWM"), D = OvMakeClassId("OqWD");
    for (const Case& c :
         {Case{"D-OqWM-OqWD", false, W, D}, Case{"X-OqWM-OqWD", false, W, D}, Case{"I-OqWM-OqWD", true, W, D},
          Case{"i-OqWM-OqWD", true, W, D}, Case{"D-OqWI-OqWD", true, OvMakeClassId("OqWI"), D},
          Case{"D-Oq", false, OvClassId('O') | OvClassId('q') << 8, 0}, Case{"", false, 0, 0},
          Case{"D", false, OvClassId('D'), 0}})
    {
        const OvEntryKey key = ParseEntryKey(c.pcKey);
        EXPECT_EQ(key.m_bInstance, c.bInstance) << c.pcKey;
        EXPECT_EQ(key.m_cManager, c.cManager) << c.pcKey;
        EXPECT_EQ(key.m_cNode, c.cNode) << c.pcKey;
    }
    struct ParentCase
    {
        const char* pcText;
        const char* pcName;
    };
    // With a colon, the name is what follows it and may be empty. Without one, the whole text
    // counts as the name, so OqWM-OqWD comes back unchanged.
    for (const ParentCase& c : {ParentCase{"OqWM-OqWD", "OqWM-OqWD"}, ParentCase{"OqWM-OqWD:", ""},
                                ParentCase{"OqWM-OqWD:Rock", "Rock"}, ParentCase{"", ""}})
    {
        OvClassId cManager = 1, cNode = 1;
        OvString name;
        ParseParentText(c.pcText, &cManager, &cNode, &name);
        // An empty name may come back as a null string, which is mapped to "" so both forms
        // compare equal.
        EXPECT_STREQ(name.GetCString() ? name.GetCString() : "", c.pcName) << c.pcText;
    }
}

// --- Projects --------------------------------------------------------------------------------------

TEST_F(OvProjectManagerTest, DefinitionEntriesLoadInOrderUnderTheirParentsAndSkipWhatTheyCannotUse)
{
    const std::string s = m_Tag;
    // Eight entries, of which two become definitions. Pebble names a parent listed after it,
    // Batchy has Batch in its name, Orphan has a parent text with an empty name, one entry is a
    // project inside a project, and one names a manager that does not exist. The last entry has
    // the manager's own class as its node class, so it sets the manager's attributes and makes no
    // node.
    const std::string path =
        Write("a.zov", "<AnyRoot>" + Def(s + "Pebble", DefParent(s + "Stone")) + Def(s + "Stone") +
                           Def(s + "Gravel", DefParent(s + "Stone")) + Def(s + "Batchy") +
                           Def(s + "Orphan", "<OvParent>OqWM-OqWD:</OvParent>") +
                           "<D-OPRM-OVPD><OvNodeName>other.zov</OvNodeName></D-OPRM-OVPD>" +
                           "<D-OqZZ-OqWD><OvNodeName>" + s + "Nobody</OvNodeName></D-OqZZ-OqWD>" +
                           "<D-OqWM-OqWM><OvNodeName></OvNodeName><OvTestWorldManager><Setting>7</Setting>"
                           "</OvTestWorldManager></D-OqWM-OqWM></AnyRoot>");
    Held<OvDefProjectNode> project(Load(path));
    ASSERT_NE(project.p, nullptr);
    EXPECT_STREQ(project->GetName(), path.c_str());
    EXPECT_EQ(FindDef(s + "Pebble"), nullptr);  // listed before its parent
    ASSERT_NE(FindDef(s + "Gravel"), nullptr);
    // Stone was already built when Gravel was read, so the parent is found at once. Definitions
    // need this order, whereas instance parents are queued until the project has been read.
    EXPECT_EQ(FindDef(s + "Gravel")->GetParentDef(), FindDef(s + "Stone"));
    EXPECT_EQ(FindDef(s + "Batchy"), nullptr);
    EXPECT_EQ(FindDef(s + "Orphan"), nullptr);
    EXPECT_EQ(FindDef(s + "Nobody"), nullptr);
    EXPECT_EQ(m_pWorld->m_uiSetting, 7u);
    // Stone and Gravel only; the manager entry changed a setting but is not a member.
    EXPECT_EQ(project->m_Definitions.GetCount(), 2u);
    EXPECT_EQ(m_pProjects->m_uiProgressTotal, 8u);
    EXPECT_EQ(m_pProjects->m_uiProgressIndex, 8u);  // the skipped project entry still counted
    // The current project is set only while a load runs. If it stayed set, later work could be
    // credited to a project that is already complete.
    EXPECT_EQ(m_pProjects->GetCurrentProject(), nullptr);

    // Asked again by name: the same project, nothing read.
    Held<OvDefProjectNode> again(Load(path));
    EXPECT_EQ(again.p, project.p);
}

TEST_F(OvProjectManagerTest, LoadingAFileTwiceAppliesItToTheSameDefinitionsOwnedByTheFirstProject)
{
    const std::string s = m_Tag;
    const std::string path = Project("b.zov", Def(s + "Rock", "<OvTestWorldDef><Value>3</Value></OvTestWorldDef>"));
    // Goes straight to LoadProjectFile, so the end-of-load step does not run until the last line
    // of the test; both loads fall before it.
    Held<OvDefProjectNode> first(m_pProjects->LoadProjectFile(path.c_str(), 0, nullptr, nullptr, 0));
    ASSERT_NE(first.p, nullptr);
    OvTestWorldDef* pRock = FindDef(s + "Rock");
    ASSERT_NE(pRock, nullptr);
    EXPECT_EQ(pRock->m_uiValue, 3u);
    EXPECT_NE(pRock->m_uiBaseFlags & Bnf_Serialise, 0u);

    // The second file turns Enabled off and tries bits the file does not decide.
    Project("b.zov", Def(s + "Rock", "<OvNodeBase><m_Enabled>0</m_Enabled><m_ActiveDebugRender>1</m_ActiveDebugRender>"
                                     "</OvNodeBase><OvTestWorldDef><Value>4</Value>"
                                     "</OvTestWorldDef>"));
    // Cleared first so that the check below means something: the file asks for this bit, and it
    // must still be clear after the second read.
    pRock->m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
    Held<OvDefProjectNode> second(m_pProjects->LoadProjectFile(path.c_str(), 0, nullptr, nullptr, 0));
    ASSERT_NE(second.p, nullptr);
    // Reading by path makes a new project node with the same name, but the entries are matched to
    // existing definitions. Rock therefore keeps its address while its value goes from 3 to 4.
    EXPECT_NE(second.p, first.p);
    EXPECT_STREQ(second->GetName(), first->GetName());
    EXPECT_EQ(FindDef(s + "Rock"), pRock);
    EXPECT_EQ(pRock->m_uiValue, 4u);
    EXPECT_EQ(pRock->m_uiBaseFlags & Bnf_Enabled, 0u);
    EXPECT_EQ(pRock->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
    // Ownership stays where it was first given. The definition is already claimed by the first
    // project, so the second one updates it without listing it.
    EXPECT_TRUE(first->m_Definitions.Contains(pRock));
    EXPECT_FALSE(second->m_Definitions.Contains(pRock));
    m_pWorkspaces->FinishLoad();
}

TEST_F(OvProjectManagerTest, AFileNeverSetsARunTimeFieldSuchAsTheReferenceCount)
{
    // A file that set the reference count freed a definition its project still
    // listed. The truncated form is the smallest input that found it.
    const std::string s = m_Tag;
    // Three fields the engine keeps for itself: the reference count, the class id and a flag for
    // the node's origin. Each must keep the value it would have had without the file.
    const std::string runTime = "<OvNodeBase><m_uiRefCount>1</m_uiRefCount><m_cClassId>ABCD</m_cClassId>"
                                "<FromFile>1</FromFile></OvNodeBase>";
    const std::string path = Project("rc.zov", Def(s + "Plain") + Def(s + "Counted", runTime));
    // The root has an empty tag name and no element is closed, so the parser reaches the end of
    // the text in the middle of a value. Loading it only has to end without damage; nothing is
    // asserted about its result.
    const std::string truncated = Write("rc-min.zov", "<><D-OqWM-OqWD><OvNodeBase><m_uiRefCount>1");
    // The capture has to begin before the loads and end after them, because the refusals are
    // reported on stderr while the entries are read.
    testing::internal::CaptureStderr();
    Held<OvDefProjectNode> project(Load(path));
    Held<OvDefProjectNode> other(Load(truncated));
    const std::string report = testing::internal::GetCapturedStderr();
    ASSERT_NE(project.p, nullptr);
    OvTestWorldDef* pPlain = FindDef(s + "Plain");
    OvTestWorldDef* pCounted = FindDef(s + "Counted");
    ASSERT_TRUE(pPlain && pCounted);
    // Compared with a neighbour from the same file instead of a fixed number, so the check holds
    // however many references the manager and the project take.
    EXPECT_EQ(pCounted->GetRefCount(), pPlain->GetRefCount());
    EXPECT_EQ(pCounted->m_cClassId, pPlain->m_cClassId);
    EXPECT_EQ(pCounted->m_uiBaseFlags & Bnf_FromFile, pPlain->m_uiBaseFlags & Bnf_FromFile);
    EXPECT_NE(report.find(path + ": \"m_uiRefCount\" of OvNodeBase is set by the engine, not by a file: ignored [" +
                          s + "Counted]"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"m_cClassId\""), std::string::npos) << report;
    EXPECT_TRUE(project->m_Definitions.Contains(pCounted));
}

TEST_F(OvProjectManagerTest, NewProjectsAreNumberedBeforeTheyTakeThePathAndMissingFilesGiveNone)
{
    // Read before the node is made, since the name uses the count as it stood then: with 5
    // definitions the new project is called ProjectDef5. A file's path replaces this name later,
    // during a load.
    const uint32_t uiNumber = m_pProjects->m_uiDefCount;
    Held<OvDefProjectNode> project(m_pProjects->CreateProjectNode());
    EXPECT_EQ(std::string(project->GetName()), "ProjectDef" + std::to_string(uiNumber));
    // New definitions go to the head of the manager's list.
    EXPECT_EQ(m_pProjects->GetFirstDefNode(), project.p);
    Held<OvDefProjectNode> missing(Load((m_Folder / "none.zov").string()));
    EXPECT_EQ(missing.p, nullptr);
    // A file without entries still gives a project, while a missing file gives null. Callers can
    // thus tell an empty project from a failed load.
    Held<OvDefProjectNode> empty(Load(Write("empty.zov", "<OrvaneKilnProject></OrvaneKilnProject>")));
    ASSERT_NE(empty.p, nullptr);
    EXPECT_EQ(empty->m_Definitions.GetCount() + empty->m_Instances.GetCount(), 0u);
}

TEST_F(OvProjectManagerTest, AnImageEntryLoadsTheImageOnceRelativeToTheProjectAndMarksItFromFile)
{
    const std::string s = m_Tag;
    OvImageWriter writer;
    OvPackHeader header;
    header.m_cDefClassId = OvMakeClassId("OqWD");
    header.m_Name = s + "Boulder";
    writer.AddHeader(header);
    ASSERT_TRUE(writer.WriteFile((m_Folder / "quarry.Epc").string())) << writer.GetError();
    // The entry says quarry.xml although the file on disk is quarry.Epc, and it names no folder.
    // The loader has to replace the extension and look beside the project file; when written back,
    // the name has neither folder nor extension.
    const std::string entry = "<D-OFIM-OVDF><OvNodeName>quarry.xml</OvNodeName></D-OFIM-OVDF>";
    Held<OvDefProjectNode> project(Load(Project("img.zov", entry)));
    ASSERT_NE(project.p, nullptr);
    ASSERT_EQ(project->m_FileNodes.GetCount(), 1u);
    auto* pImage = dynamic_cast<OvDefFileNode*>(project->m_FileNodes.Get(0));
    ASSERT_NE(pImage, nullptr);
    EXPECT_NE(pImage->m_uiBaseFlags & Bnf_CreationFromFile, 0u);
    EXPECT_TRUE(project->Holds(pImage));

    // Written back first, with its name relative to the project's folder.
    OvXmlDocument document;
    ProjectWriteAttributes(project.p, &document, 0);
    ASSERT_GE(document.GetRoot().GetChildCount(), 1);
    EXPECT_TRUE(document.GetRoot().GetChild(0)->IsNamed("D-OFIM-OVDF"));
    EXPECT_STREQ(document.GetRoot().GetChild(0)->GetChild(0)->m_Text.GetCString(), "quarry");
}

TEST_F(OvProjectManagerTest, AnImageEntryWithoutParentLoadsIntoTheDefaultWindowAndMakesItsInstances)
{
    const std::string s = m_Tag;
    // The scene class's manager, outliving everything the image makes below.
    struct SceneManager
    {
        SceneManager(OvApp& rApp, OvManagerBase* pLast) : m_rApp(rApp), m_pLast(pLast)
        {
            // The scene classes must be known to this manager before the image is read, since
            // their nodes are created through it.
            for (OV_RTTI* pRecord : {&OvDefSceneHeader::s_Rtti, &OvDefSceneNode::s_Rtti, &OvSgSceneNode::s_Rtti})
                m_pManager->AddClass(pRecord);
            OvSceneGraphManager::s_pInstance = m_pManager.get();
            m_pLast->m_pNextManager = m_pManager.get();
        }
        ~SceneManager()
        {
            // Deletes the waiting nodes while the manager still exists. Only then is it unlinked
            // and the former instance pointer restored; the manager itself goes last, when the
            // unique pointer member is destroyed.
            m_rApp.FlushAllDeferredDeletions();
            m_pLast->m_pNextManager = nullptr;
            OvSceneGraphManager::s_pInstance = m_pSaved;
        }
        OvApp& m_rApp;
        OvManagerBase* m_pLast;
        // Declared before m_pManager so that it is initialised first and keeps the old pointer
        // whatever the construction of the new manager does.
        OvNodeBase* m_pSaved = OvSceneGraphManager::s_pInstance;
        std::unique_ptr<OvSceneGraphManager> m_pManager = std::make_unique<OvSceneGraphManager>();
    } scenes(m_App, m_pFiles);
    m_App.m_apCachedManagers[OvCached_Window] = m_pWorld;
    // The name is the key here: an image entry without a parent goes to the window called
    // OvDefaultWindow, which the loader looks up through the window slot set above.
    Held<OvNodeBase> window(m_pWorld->CreateNode("OvDefaultWindow", &OvTestSceneWindow::s_Rtti));
    auto* pWindow = dynamic_cast<OvTestSceneWindow*>(window.p);
    ASSERT_NE(pWindow, nullptr);
    OvImageWriter writer;
    // Zero-initialised, then given only what the reader needs to recognise the record: its class
    // id, its stored size and a mask with the low ten bits set, 1023.
    OvDefSceneHeaderRecord scene{};
    scene.m_Base.m_cClassId = OvMakeClassId("OSDH");
    scene.m_Base.m_uiObjectSize = OV_DEF_SCENE_HEADER_STORED_SIZE;
    scene.m_Base.m_uiMask = 1023;
    writer.AddHeader(OvPackSceneHeader(s + "Vista", scene));
    ASSERT_TRUE(writer.WriteFile((m_Folder / "vista.Epc").string())) << writer.GetError();
    Held<OvDefProjectNode> project(
        Load(Project("vista.zov", "<D-OFIM-OVDF><OvNodeName>vista.xml</OvNodeName></D-OFIM-OVDF>")));
    ASSERT_NE(project.p, nullptr);
    ASSERT_EQ(project->m_FileNodes.GetCount(), 1u);
    auto* pImage = dynamic_cast<OvDefFileNode*>(project->m_FileNodes.Get(0));
    ASSERT_NE(pImage, nullptr);

    // The request carried the make-instances flag, so the top-level scene was
    // instanced and handed to the window the request named as parent.
    EXPECT_NE(pImage->GetLoadFlags() & OV_LOAD_MAKE_INSTANCES, 0u);
    // The image holds one header, so one instance is expected. It must be the same node the window
    // recorded, which shows that the scene was handed over and not created a second time.
    ASSERT_EQ(pImage->GetImageInstanceCount(), 1u);
    OvSgNode* pScene = pImage->GetImageInstanceAt(0);
    EXPECT_EQ(pWindow->m_Scenes, std::vector<OvSgNode*>{pScene});
}

TEST_F(OvProjectManagerTest, AWindowMadeFromItsClassLooksThroughTheDefaultCameraAndIsListedOnce)
{
    const std::string s = m_Tag;
    // The world manager plays both roles: it finds the default camera by name and, as the window
    // manager, receives the hook calls.
    m_App.m_apCachedManagers[OvCached_Window] = m_pWorld;
    m_App.m_apCachedManagers[OvCached_Camera] = m_pWorld;
    Held<OvNodeBase> camera(m_pWorld->CreateNode("OvDefaultCamera", &OvTestWorldInstance::s_Rtti));
    // The list lives in a manager shared with the other tests, so it is emptied before the load as
    // well as after it.
    m_pWorld->m_Windows.clear();
    // DefNodeMissing names no definition, so the window is made directly from its class. The entry
    // has no parent text, which would get an ordinary instance skipped.
    const std::string path = Project("win.zov", "<I-OqWM-OWIN><OvNodeName>" + s +
                                                    "Win</OvNodeName><OvDefNodeName>DefNodeMissing</OvDefNodeName>"
                                                    "</I-OqWM-OWIN>");
    Held<OvDefProjectNode> first(Load(path));
    // The second read finds the same window again and reports it to the hook again; one list entry
    // afterwards shows that neither the window nor its listing was doubled.
    Held<OvDefProjectNode> second(Reload(path));
    OvSgNode* pWindow = m_pWorld->FindSgNodeByName((s + "Win").c_str());
    OvNodeBase::Release(pWindow);
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(m_pWorld->m_Windows, std::vector<OvSgNode*>{pWindow});
    EXPECT_EQ(m_pWorld->m_pCamera, camera.p);
    EXPECT_EQ(pWindow->GetParent(), nullptr);
    EXPECT_EQ(m_pWorkspaces->GetPendingParentCount(), 0u);
    // These pointers are uncounted and the nodes go away with the holders at the end of the scope,
    // so they are dropped while still valid.
    m_pWorld->m_pCamera = nullptr;
    m_pWorld->m_Windows.clear();
}

TEST_F(OvProjectManagerTest, OnlyAnInstanceMadeFromItsClassCarriesTheDefinitionMissingBit)
{
    const std::string s = m_Tag;
    struct Case
    {
        std::string key;
        std::string def;
        bool bMissing;
    };
    Held<OvDefProjectNode> defs(Load(Project("d.zov", Def(s + "Kind"))));
    // The first instance has a definition and carries no bit. The second is made from its class
    // because the definition is missing and gets it. The third is made the same way, but its class
    // id OSNT is exempt.
    const std::vector<Case> cases = {{"I-OqWM-OqWS", s + "Kind", false},
                                     {"I-OqWM-OqWS", "DefNodeMissing", true},
                                     {"I-OqWM-OSNT", "DefNodeMissing", false}};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const std::string name = s + "N" + std::to_string(i);
        // The parent x does not exist. It is given because an entry without a parent text is
        // skipped altogether, and the instance simply ends up without a parent.
        Held<OvDefProjectNode> p(
            Load(Project("n" + std::to_string(i) + ".zov",
                         "<" + cases[i].key + "><OvNodeName>" + name + "</OvNodeName>" + Parent("x") +
                             "<OvDefNodeName>" + cases[i].def + "</OvDefNodeName></" + cases[i].key + ">")));
        OvSgNode* pNode = m_pWorld->FindSgNodeByName(name.c_str());
        OvNodeBase::Release(pNode);
        ASSERT_NE(pNode, nullptr) << i;
        // Bit 11 of the flags word, mask 0x800, marks an instance that was made from its class for
        // want of a definition.
        EXPECT_EQ((pNode->m_uiSgFlags & (1u << 11)) != 0, cases[i].bMissing) << i;
    }
}

// --- Membership ------------------------------------------------------------------------------------

TEST_F(OvProjectManagerTest, RegistrationTakesANodeOnceAndSeraliseKeepsItFromOtherProjects)
{
    Held<OvDefProjectNode> a(m_pProjects->CreateProjectNode());
    Held<OvDefProjectNode> b(m_pProjects->CreateProjectNode());
    Held<OvNodeBase> def(m_pWorld->CreateNode((m_Tag + "Member").c_str(), &OvTestWorldDef::s_Rtti));
    // The result is 1 only if the project took the node. Asking the same project again, or another
    // one, gives 0 because the node is already claimed.
    EXPECT_EQ(ResolveNameConflicts(a.p, def.p, 0), 1);
    EXPECT_EQ(ResolveNameConflicts(a.p, def.p, 0), 0);
    EXPECT_EQ(ResolveNameConflicts(b.p, def.p, 0), 0);
    EXPECT_EQ(a->RemoveNode(def.p, 0), 1);
    // Removal empties the list but does not free the claim, so even the former owner is refused.
    EXPECT_EQ(ResolveNameConflicts(a.p, def.p, 0), 0);
    EXPECT_EQ(a->m_Definitions.GetCount(), 0u);
    // Null and managers are turned away with 0 and leave the project as it was.
    EXPECT_EQ(ResolveNameConflicts(a.p, nullptr, 0), 0);
    EXPECT_EQ(ResolveNameConflicts(a.p, m_pWorld, 0), 0);
}

TEST_F(OvProjectManagerTest, ATimeStampedInstanceGetsAUsableNameAndMarksAClash)
{
    Held<OvDefProjectNode> project(m_pProjects->CreateProjectNode());
    struct Case
    {
        std::string name;
        std::string taken;  // a node of this name exists first, or ""
        std::string expected;
    };
    const std::string s = m_Tag;
    // A colon is not allowed in a name, so Def:3 becomes Def_3. Def:4 becomes Def_4, which is
    // taken, and gets the whole suffix. The third name already ends in that suffix, matched
    // without regard to case, so a clash adds one more underscore instead of repeating it.
    for (const Case& c :
         {Case{s + "Def:3", "", s + "Def_3"}, Case{s + "Def:4", s + "Def_4", s + "Def_4_DELETE_OR_RENAME_"},
          Case{s + "X_delete_or_rename_", s + "X_delete_or_rename_", s + "X_delete_or_rename__"}})
    {
        // The node in the way is a definition while the renamed one is an instance, so a clash
        // counts across both kinds. For an empty name the holder stays null and nothing is in the
        // way.
        Held<OvNodeBase> taken(c.taken.empty() ? nullptr
                                               : m_pWorld->CreateNode(c.taken.c_str(), &OvTestWorldDef::s_Rtti));
        Held<OvNodeBase> node(m_pWorld->CreateNode(c.name.c_str(), &OvTestWorldInstance::s_Rtti));
        auto* pInstance = dynamic_cast<OvSgNode*>(node.p);
        ASSERT_NE(pInstance, nullptr);
        // The stamp is what brings the renaming into play, so it is set before the node is offered
        // to the project.
        pInstance->TimeStamp = "2009-01-01";
        EXPECT_EQ(ResolveNameConflicts(project.p, pInstance, 0), 1) << c.name;
        EXPECT_EQ(std::string(pInstance->GetName()), c.expected);
        EXPECT_NE(pInstance->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
    }
    // "Batch" anywhere: never owned, the mark stays after the marks are cleared.
    Held<OvNodeBase> batch(m_pWorld->CreateNode((s + "myBATCHnode").c_str(), &OvTestWorldInstance::s_Rtti));
    batch->m_uiExtFlags |= Bnf_AsyncOutOfService;
    EXPECT_EQ(ResolveNameConflicts(project.p, batch.p, 0), 0);
    // Clears the bit only on nodes recorded in a project's m_LoadMarks and then empties that list.
    // The batch node was refused, never got onto it, and so keeps the bit it was given by hand.
    m_pProjects->ClearLoadMarks();
    EXPECT_NE(batch->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
    EXPECT_EQ(project->m_LoadMarks.GetCount(), 0u);
    for (uint32_t i = 0; i < project->m_Instances.GetCount(); ++i)
        EXPECT_EQ(project->m_Instances.Get(i)->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
}

// --- Instance entries ----------------------------------------------------------------------------

TEST_F(OvProjectManagerTest, InstanceEntriesMatchByNameOrTimeStampAndMarkConflicts)
{
    const std::string s = m_Tag;
    Held<OvDefProjectNode> defs(Load(Project("defs.zov", Def(s + "Tree") + Def(s + "Holder"))));
    const std::string holder = "<I-OqWM-OqWS><OvNodeName>" + s + "Root</OvNodeName><OvDefNodeName>" + s +
                               "Holder</OvDefNodeName></I-OqWM-OqWS>";
    const std::string plain =
        Project("plain.zov", Inst(s + "Oak", s + "Tree",
                                  Parent(s + "Root") + "<OvTestWorldInstance><Value>5</Value></OvTestWorldInstance>"));
    Held<OvDefProjectNode> p1(Load(plain));
    // Reads the same file without the lookup by name. The entry has no time stamp and neither has
    // the existing Oak, so they match and the instance is updated in place.
    Held<OvDefProjectNode> p2(m_pProjects->LoadProjectFile(plain.c_str(), 0, nullptr, nullptr, 0));
    m_pWorkspaces->FinishLoad();
    EXPECT_EQ(CountInstances(s + "Oak"), 1);  // loading twice updates the same instance
    OvTestWorldInstance* pOak = FindInstance(s + "Oak");
    ASSERT_NE(pOak, nullptr);
    EXPECT_EQ(pOak->m_uiValue, 5u);
    EXPECT_EQ(pOak->m_uiSgFlags & (1u << 11), 0u);
    EXPECT_EQ(pOak->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);
    EXPECT_EQ(m_pWorkspaces->GetPendingParentCount(), 0u);

    // An editor-made instance of the same name: the entry makes a marked second one.
    pOak->TimeStamp = "stamp-1";
    Held<OvDefProjectNode> p3(Reload(plain));
    EXPECT_NE(FindInstance(s + "Oak_CONFLICT_PLEASE_SEE_LOGS_"), nullptr);
    Held<OvDefProjectNode> p4(
        Load(Write("plain2.zov", "<R>" + Inst(s + "Oak", s + "Tree", Parent(s + "Root")) + "</R>")));
    // One copy came from reading plain.zov again and one from plain2.zov. The copies share a name,
    // as the suffix is not numbered.
    EXPECT_EQ(CountInstances(s + "Oak_CONFLICT_PLEASE_SEE_LOGS_"), 2);
    const std::string marked =
        Project("marked.zov", Inst(s + "Elm_CONFLICT_PLEASE_SEE_LOGS_", s + "Tree", Parent(s + "Root")));
    Held<OvDefProjectNode> p5(Load(marked));
    // Stamped for the same reason as Oak. Since the name already ends in the suffix, the clash on
    // reload adds a single underscore.
    FindInstance(s + "Elm_CONFLICT_PLEASE_SEE_LOGS_")->TimeStamp = "x";
    Held<OvDefProjectNode> p6(Reload(marked));
    EXPECT_NE(FindInstance(s + "Elm_CONFLICT_PLEASE_SEE_LOGS__"), nullptr);

    // A time-stamped entry finds its instance by class, definition and stamp and renames it.
    Held<OvDefProjectNode> p7(
        Load(Project("renamed.zov", Inst(s + "Birch", s + "Tree", Parent(s + "Root") + Stamp("stamp-1")))));
    EXPECT_EQ(FindInstance(s + "Birch"), pOak);
    // "DefNodeMissing" matches only instances without a definition.
    Held<OvDefProjectNode> p8(
        Load(Project("missing.zov", Inst(s + "Ash", "DefNodeMissing", Parent(s + "Root") + Stamp("stamp-1")))));
    OvTestWorldInstance* pAsh = FindInstance(s + "Ash");
    ASSERT_NE(pAsh, nullptr);
    EXPECT_NE(pAsh, pOak);
    EXPECT_EQ(pAsh->GetDefinition(), nullptr);
    EXPECT_NE(pAsh->m_uiSgFlags & (1u << 11), 0u);
    (void)holder;
}

TEST_F(OvProjectManagerTest, InstanceEntriesWithoutParentOrDefinitionOrWithBuiltInNamesAreSkipped)
{
    const std::string s = m_Tag;
    Held<OvDefProjectNode> defs(Load(Project("d.zov", Def(s + "Bush"))));
    // Each entry but the last lacks something or has a reserved name: no parent text, the two
    // built-in names, Batch in the name, and no definition name. The last has a parent text with
    // an empty name, which is enough for an instance to be made, although it makes a definition
    // entry be skipped.
    Held<OvDefProjectNode> p(Load(Project(
        "i.zov", Inst(s + "NoParent", s + "Bush") + Inst("OvDefaultScene", s + "Bush", Parent("x")) +
                     Inst("OvDefaultWindow", s + "Bush", Parent("x")) + Inst(s + "BatchTwig", s + "Bush", Parent("x")) +
                     "<I-OqWM-OqWS><OvNodeName>" + s + "NoDef</OvNodeName>" + Parent("x") + "</I-OqWM-OqWS>" +
                     Inst(s + "Empty", s + "Bush", "<OvParent>OqWM-OqWS:</OvParent>"))));
    m_pWorkspaces->FinishLoad();
    EXPECT_EQ(FindInstance(s + "NoParent"), nullptr);
    EXPECT_EQ(FindInstance("OvDefaultScene"), nullptr);
    EXPECT_EQ(FindInstance("OvDefaultWindow"), nullptr);
    EXPECT_EQ(FindInstance(s + "BatchTwig"), nullptr);
    EXPECT_EQ(FindInstance(s + "NoDef"), nullptr);
    ASSERT_NE(FindInstance(s + "Empty"), nullptr);  // made, but not queued for a parent
    EXPECT_EQ(FindInstance(s + "Empty")->GetParent(), nullptr);
}

TEST_F(OvProjectManagerTest, ResetProjectNodesGivenAnInstanceResetsEveryDefinitionsInstancesOfItsProjects)
{
    const std::string s = m_Tag;
    Held<OvDefProjectNode> defs(Load(Project("d.zov", Def(s + "A") + Def(s + "B"))));
    Held<OvDefProjectNode> inst(
        Load(Project("i.zov", Inst(s + "a1", s + "A", Parent("x")) + Inst(s + "b1", s + "B", Parent("x")))));
    OvTestWorldInstance* pA = FindInstance(s + "a1");
    OvTestWorldInstance* pB = FindInstance(s + "b1");
    ASSERT_TRUE(pA && pB);
    // Cleared on both instances so that finding the bit set afterwards can only come from the
    // reset.
    pA->m_uiBaseFlags &= ~Bnf_ResetPending;
    pB->m_uiBaseFlags &= ~Bnf_ResetPending;
    // Given one instance, the reset goes through the project that lists it. b1 comes from another
    // definition than a1 but is a member of the same project, so it is reset as well.
    m_pProjects->ResetProjectNodes(pA);
    EXPECT_NE(pA->m_uiBaseFlags & Bnf_ResetPending, 0u);
    EXPECT_NE(pB->m_uiBaseFlags & Bnf_ResetPending, 0u);
}

// --- Workspaces ----------------------------------------------------------------------------------

TEST_F(OvProjectManagerTest, AWorkspaceLoadsItsProjectsHooksParentsOfEarlierProjectsOnly)
{
    const std::string s = m_Tag;
    const std::string target = "<OvTestWorldInstance><Target>" + s + "Late</Target></OvTestWorldInstance>";
    // Early refers to Late as its parent and its target, but Late is only made by the second
    // project. The parent called nowhere exists in neither file.
    Project("first.zov", Def(s + "Def") + Inst(s + "Early", s + "Def", Parent(s + "Late") + target) +
                             Inst(s + "Base", s + "Def", Parent("nowhere")));
    // Within one file the order is free: Loop names LoopChild, which is listed after it, and still
    // gets it as parent. Links are thus resolved once a project has been read completely and
    // before the next one starts.
    Project("second.zov", Inst(s + "Late", s + "Def", Parent("nowhere")) +
                              Inst(s + "Loop", s + "Def", Parent(s + "LoopChild")) +
                              Inst(s + "LoopChild", s + "Def", Parent(s + "Loop")) +
                              Inst(s + "Hooked", s + "Def", Parent(s + "Base") + target) +
                              Inst(s + "ByDef", s + "Def", Parent(s + "Def")));
    // Full paths: a held project is then found by name.
    const std::string ws = Write("act.rur", "<W><D-OPRM-OVPD><OvNodeName>" + (m_Folder / "first.zov").string() +
                                                "</OvNodeName></D-OPRM-OVPD><D-OPRM-OVPD><OvNodeName>" +
                                                (m_Folder / "second.zov").string() + "</OvNodeName></D-OPRM-OVPD></W>");
    // A load without the asynchronous bit returns the workspace itself, finished. No FinishLoad
    // call is needed here, as the empty queue below confirms.
    Held<OvNodeBase> loaded(m_pFiles->RequestFileLoad(ws.c_str(), 0, nullptr, nullptr, nullptr));
    auto* pWorkspace = dynamic_cast<OvDefWorkspaceNode*>(loaded.p);
    ASSERT_NE(pWorkspace, nullptr);
    ASSERT_EQ(pWorkspace->m_Projects.GetCount(), 2u);
    EXPECT_EQ(m_pWorkspaces->GetPendingParentCount(), 0u);
    EXPECT_EQ(m_pWorkspaces->GetLoadingWorkspace(), nullptr);
    OvTestWorldInstance* pEarly = FindInstance(s + "Early");
    OvTestWorldInstance* pHooked = FindInstance(s + "Hooked");
    OvTestWorldInstance* pByDef = FindInstance(s + "ByDef");
    ASSERT_TRUE(pEarly && pHooked && pByDef);
    EXPECT_EQ(pEarly->GetParent(), nullptr);  // its parent came with a later project
    EXPECT_EQ(pEarly->m_pTarget, nullptr);    // so did the node it points at
    EXPECT_EQ(pHooked->m_pTarget, FindInstance(s + "Late"));
    EXPECT_EQ(pHooked->GetParent(), FindInstance(s + "Base"));
    EXPECT_EQ(pByDef->GetParent(), nullptr);  // a definition's name is no parent
    // Two instances naming each other: the second hook would close a loop and is refused.
    OvTestWorldInstance* pLoop = FindInstance(s + "Loop");
    OvTestWorldInstance* pLoopChild = FindInstance(s + "LoopChild");
    ASSERT_TRUE(pLoop && pLoopChild);
    // Loop is hooked under LoopChild first. Hooking LoopChild under Loop would then make each the
    // ancestor of the other, so it stays without a parent.
    EXPECT_EQ(pLoop->GetParent(), pLoopChild);
    EXPECT_EQ(pLoopChild->GetParent(), nullptr);
    // A reset must not undo the hooking, or the tree built by the load would fall apart with the
    // first reset.
    pHooked->Reset(nullptr);
    EXPECT_EQ(pHooked->GetParent(), FindInstance(s + "Base"));
    EXPECT_EQ(pHooked->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);

    // The same name again is the held workspace; CreateNode always reads again
    // and does not list held projects a second time.
    Held<OvDefWorkspaceNode> held(m_pWorkspaces->LoadWorkspace(ws.c_str(), 0, nullptr, nullptr, 0));
    EXPECT_EQ(held.p, pWorkspace);
    Held<OvNodeBase> fresh(m_pWorkspaces->CreateNode(ws.c_str(), nullptr));
    m_pWorkspaces->FinishLoad();
    auto* pFresh = dynamic_cast<OvDefWorkspaceNode*>(fresh.p);
    ASSERT_NE(pFresh, nullptr);
    EXPECT_NE(pFresh, pWorkspace);
    // The file is read again, but both project names lead to projects already held, so the new
    // workspace lists none. Late is not made twice either.
    EXPECT_EQ(pFresh->m_Projects.GetCount(), 0u);
    EXPECT_EQ(CountInstances(s + "Late"), 1);

    Held<OvDefWorkspaceNode> empty(
        m_pWorkspaces->LoadWorkspace(Write("empty.rur", "<W/>").c_str(), 0, nullptr, nullptr, 0));
    ASSERT_NE(empty.p, nullptr);
    EXPECT_EQ(empty->m_Projects.GetCount(), 0u);
    Held<OvDefWorkspaceNode> none(
        m_pWorkspaces->LoadWorkspace((m_Folder / "none.rur").c_str(), 0, nullptr, nullptr, 0));
    EXPECT_EQ(none.p, nullptr);
}

TEST_F(OvProjectManagerTest, AnInstanceMadeByAWorkspaceEntryOutlivesTheEntryUntilItsParentIsHooked)
{
    const std::string s = m_Tag;
    Held<OvDefProjectNode> defs(
        Load(Project("d.zov", Def(s + "Lamp") + Inst(s + "Post", s + "Lamp", Parent("nowhere")))));
    // The instance entry stands directly in the workspace file, with no project around it, and
    // names a parent that was loaded earlier.
    const std::string ws = Write("w.rur", "<W>" + Inst(s + "Bulb", s + "Lamp", Parent(s + "Post")) + "</W>");
    Held<OvNodeBase> loaded(m_pFiles->RequestFileLoad(ws.c_str(), 0, nullptr, nullptr, nullptr));
    auto* pWorkspace = dynamic_cast<OvDefWorkspaceNode*>(loaded.p);
    ASSERT_NE(pWorkspace, nullptr);
    // Forces out whatever was left without an owner. Bulb survives because the workspace lists it;
    // a reference held only while the entry was read would not have been enough.
    m_App.FlushAllDeferredDeletions();
    OvTestWorldInstance* pBulb = FindInstance(s + "Bulb");
    ASSERT_NE(pBulb, nullptr);
    EXPECT_TRUE(pWorkspace->m_Instances.Contains(pBulb));
    EXPECT_EQ(pBulb->GetParent(), FindInstance(s + "Post"));
}

TEST_F(OvProjectManagerTest, AnActRequestedWithTheAsynchronousBitCompletesInALaterUpdate)
{
    const std::string s = m_Tag;
    Project("one.zov", Def(s + "Crate") + Inst(s + "Box", s + "Crate", Parent("nowhere")));
    Project("two.zov", Inst(s + "Lid", s + "Crate", Parent(s + "Box")));
    // The projects are named without a folder, so they are looked for beside the workspace file.
    const std::string ws =
        Write("Episode1_Act1.rur", "<W><D-OPRM-OVPD><OvNodeName>one.zov</OvNodeName></D-OPRM-OVPD>"
                                   "<D-OPRM-OVPD><OvNodeName>two.zov</OvNodeName></D-OPRM-OVPD></W>");
    // With the asynchronous bit the call returns a handle at once instead of the workspace. The
    // holder has to keep it until its state and result have been read.
    Held<OvNodeBase> request(m_pFiles->RequestFileLoad(ws.c_str(), OV_LOAD_ASYNC, nullptr, nullptr, nullptr));
    auto* pRecord = dynamic_cast<OvDefAsyncFileHandle*>(request.p);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(FindDef(s + "Crate"), nullptr);
    // Does the reading on a second thread. Joining it before the next check means the two threads
    // never touch the managers at the same time.
    std::thread loader([this] { m_pFiles->ServeOneJob(); });
    loader.join();
    EXPECT_EQ(FindDef(s + "Crate"), nullptr);  // read only; nothing built off the main thread
    // The loader read the projects as well: the main thread needs no file.
    fs::remove(m_Folder / "one.zov");
    fs::remove(m_Folder / "two.zov");
    // The step that builds the nodes, hooks the parents and marks the job finished, all on the
    // calling thread and from text already in memory.
    m_pFiles->Update();
    EXPECT_EQ(pRecord->GetState(), OV_JOB_FINISHED);
    auto* pWorkspace = dynamic_cast<OvDefWorkspaceNode*>(pRecord->GetResult());
    ASSERT_NE(pWorkspace, nullptr);
    EXPECT_EQ(pWorkspace->m_Projects.GetCount(), 2u);
    ASSERT_NE(FindInstance(s + "Lid"), nullptr);
    EXPECT_EQ(FindInstance(s + "Lid")->GetParent(), FindInstance(s + "Box"));
    EXPECT_EQ(FindInstance(s + "Lid")->m_uiExtFlags & Bnf_AsyncOutOfService, 0u);

    // The same act path again loads nothing.
    Held<OvNodeBase> again(m_pFiles->RequestFileLoad(ws.c_str(), 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(again.p, pWorkspace);
    EXPECT_EQ(CountInstances(s + "Lid"), 1);
}

// --- Writing -------------------------------------------------------------------------------------

namespace
{
// Reduces a written document to one line per entry so that order and content can be compared in
// one go. The name comes from the first child of the entry; where that is absent or empty, as for
// a manager entry, the key stands alone.
std::vector<std::string> EntryKeysAndNames(OvXmlDocument& rDocument)
{
    std::vector<std::string> out;
    OvAttribute& root = rDocument.GetRoot();
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        OvAttribute* pEntry = root.GetChild(i);
        std::string text = pEntry->m_Name.GetCString();
        if (pEntry->GetChildCount() > 0 && !pEntry->GetChild(0)->m_Text.IsEmpty())
            text += std::string(" ") + pEntry->GetChild(0)->m_Text.GetCString();
        out.push_back(text);
    }
    return out;
}

// Searches depth first, beginning with the node itself, and returns the first match or null. An
// element nested in an earlier child therefore wins over a later direct child.
OvAttribute* FindIn(OvAttribute* pNode, const char* pcTag)
{
    if (pNode->IsNamed(pcTag))
        return pNode;
    for (int32_t i = 0; i < pNode->GetChildCount(); ++i)
    {
        if (OvAttribute* pFound = FindIn(pNode->GetChild(i), pcTag))
            return pFound;
    }
    return nullptr;
}
}  // namespace

TEST_F(OvProjectManagerTest, AProjectIsWrittenDefinitionsFirstThenInstancesThenTheShadowEntryOnceEach)
{
    const std::string s = m_Tag;
    m_App.m_apCachedManagers[OvCached_Shadow] = m_pWorld;  // a manager standing in for the shadow settings
    m_pWorld->m_uiSetting = 9;
    Held<OvDefProjectNode> project(Load(Project("w.zov", Def(s + "Top") + Def(s + "Sub", DefParent(s + "Top")) +
                                                             Inst(s + "One", s + "Top", Parent("x")) +
                                                             Inst(s + "Two", s + "Sub", Parent(s + "One")))));
    ASSERT_NE(project.p, nullptr);
    // Written twice on purpose. Entries already written are tracked in m_Written, and if that list
    // were not emptied at the end the second document would lack them.
    OvXmlDocument first, second;
    // The writer has to replace this name with its own root name.
    first.GetRoot().SetName("Whatever");
    ProjectWriteAttributes(project.p, &first, 0);
    ProjectWriteAttributes(project.p, &second, 0);
    EXPECT_TRUE(first.GetRoot().IsNamed("OrvaneKilnProject"));
    const std::vector<std::string> expected = {"D-OqWM-OqWD " + s + "Top", "D-OqWM-OqWD " + s + "Sub",
                                               "I-OqWM-OqWS " + s + "One", "I-OqWM-OqWS " + s + "Two", "D-OqWM-OqWM"};
    EXPECT_EQ(EntryKeysAndNames(first), expected);
    EXPECT_EQ(EntryKeysAndNames(second), expected);
    EXPECT_EQ(project->m_Written.GetCount(), 0u);
    // Children follow the expected order above, so index 1 is Sub, 3 is Two and 4 is the manager
    // entry.
    OvAttribute* pSub = first.GetRoot().GetChild(1);
    ASSERT_NE(FindIn(pSub, "OvParent"), nullptr);
    EXPECT_STREQ(FindIn(pSub, "OvParent")->m_Text.GetCString(), ("OqWM-OqWD:" + s + "Top").c_str());
    OvAttribute* pTwo = first.GetRoot().GetChild(3);
    EXPECT_STREQ(FindIn(pTwo, "OvDefNodeName")->m_Text.GetCString(), (s + "Sub").c_str());
    EXPECT_NE(FindIn(first.GetRoot().GetChild(4), "Setting"), nullptr);

    // An empty project still carries the shadow entry.
    Held<OvDefProjectNode> empty(m_pProjects->CreateProjectNode());
    OvXmlDocument emptyDocument;
    // The other write mode, and a project without members: the manager entry depends on the shadow
    // slot and not on the content.
    ProjectWriteAttributes(empty.p, &emptyDocument, 1);
    EXPECT_EQ(EntryKeysAndNames(emptyDocument), std::vector<std::string>{"D-OqWM-OqWM"});
}

TEST_F(OvProjectManagerTest, AnInstanceWithoutDefinitionIsWrittenAsMissingWithoutTheLoadersBit)
{
    const std::string s = m_Tag;
    Held<OvDefProjectNode> loaded(Load(Project("m.zov", Inst(s + "Lost", "DefNodeMissing", Parent("x")))));
    OvTestWorldInstance* pLost = FindInstance(s + "Lost");
    ASSERT_NE(pLost, nullptr);
    ASSERT_NE(pLost->m_uiSgFlags & (1u << 11), 0u);
    OvXmlDocument document;
    ProjectWriteAttributes(loaded.p, &document, 1);
    // No shadow manager is cached in this test, so the instance is the only entry.
    ASSERT_EQ(document.GetRoot().GetChildCount(), 1);
    OvAttribute* pEntry = document.GetRoot().GetChild(0);
    EXPECT_STREQ(FindIn(pEntry, "OvDefNodeName")->m_Text.GetCString(), "DefNodeMissing");
    // The file as written: its flags word leaves the loader's bit out.
    const std::string saved = (m_Folder / "lost.zov").string();
    ASSERT_EQ(m_pProjects->WriteProjectFile(loaded.p, saved.c_str(), 0), 1);
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t uiAt = text.find("<m_uiSgFlags>");
    ASSERT_NE(uiAt, std::string::npos) << text;
    // The opening tag is 13 characters long, so parsing starts right behind it. The word is read
    // as hexadecimal and strtoul stops at the closing tag.
    const unsigned long ulFlags = std::strtoul(text.c_str() + uiAt + 13, nullptr, 16);
    EXPECT_EQ(ulFlags & (1u << 11), 0u) << text.substr(uiAt, 40);
    // The bit is left out for the file only. The live node must still have it afterwards, since it
    // still has no definition.
    EXPECT_NE(pLost->m_uiSgFlags & (1u << 11), 0u);  // set back on the node
}

TEST_F(OvProjectManagerTest, AWrittenProjectReadBackRestoresValuesAndParents)
{
    const std::string s = m_Tag;
    Held<OvDefProjectNode> project(Load(
        Project("r.zov", Def(s + "Base") + Inst(s + "Hub", s + "Base", Parent("x")) +
                             Inst(s + "Spoke", s + "Base",
                                  Parent(s + "Hub") + "<OvTestWorldInstance><Value>6</Value></OvTestWorldInstance>"))));
    // Changed after the load, so the saved file can contain 21 only if the writer takes values
    // from the nodes and not from the file they came from.
    FindDef(s + "Base")->m_uiValue = 21;
    const std::string saved = (m_Folder / "saved.zov").string();
    ASSERT_EQ(m_pProjects->WriteProjectFile(project.p, saved.c_str(), 0), 1);

    OvTestWorldInstance* pSpoke = FindInstance(s + "Spoke");
    ASSERT_NE(pSpoke, nullptr);
    // Values and parent are wiped before reading back; otherwise the checks below would pass even
    // if the load did nothing. The spoke goes from 6 to 0 and back to 6, the definition from 21 to
    // 0 and back to 21.
    pSpoke->m_uiValue = 0;
    FindDef(s + "Base")->m_uiValue = 0;
    // Keeps the node alive while it leaves its parent. After the release the project still lists
    // it, so the pointer stays usable.
    pSpoke->AddRef();
    pSpoke->RemoveFromTree(0, 1);
    OvNodeBase::Release(pSpoke);
    ASSERT_EQ(pSpoke->GetParent(), nullptr);

    Held<OvDefProjectNode> back(Reload(saved));
    ASSERT_NE(back.p, nullptr);
    EXPECT_EQ(FindInstance(s + "Spoke"), pSpoke);
    EXPECT_EQ(pSpoke->m_uiValue, 6u);
    EXPECT_EQ(FindDef(s + "Base")->m_uiValue, 21u);
    EXPECT_EQ(pSpoke->GetParent(), FindInstance(s + "Hub"));
    EXPECT_EQ(CountInstances(s + "Spoke"), 1);
}

TEST_F(OvProjectManagerTest, TheSceneWalkWritesHeldInstancesInTreeOrderBeforeTheRestOfTheList)
{
    const std::string s = m_Tag;
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    ASSERT_NE(pScenes, nullptr);
    m_App.m_apCachedManagers[OvCached_SceneGraph] = pScenes;
    Held<OvDefProjectNode> other(
        Load(Project("o.zov", Def(s + "OtherDef") + Inst(s + "Outsider", s + "OtherDef", Parent("x")))));
    // The list order differs from the tree order on purpose; C is in no scene.
    Held<OvDefProjectNode> project(Load(Project(
        "scene.zov", Def(s + "Base") + Inst(s + "Free", s + "Base", Parent("x")) +
                         Inst(s + "Skip", s + "Base", Parent("x")) + Inst(s + "C", s + "Base", Parent("x")) +
                         Inst(s + "B", s + "Base", Parent("x")) + Inst(s + "A", s + "Base", Parent("x")))));
    ASSERT_NE(project.p, nullptr);
    ASSERT_NE(other.p, nullptr);
    Held<OvSgSceneNode> scene(pScenes->CreateScene());
    OvTestWorldInstance* pA = FindInstance(s + "A");
    OvTestWorldInstance* pB = FindInstance(s + "B");
    OvTestWorldInstance* pC = FindInstance(s + "C");
    OvTestWorldInstance* pSkip = FindInstance(s + "Skip");
    OvTestWorldInstance* pOutsider = FindInstance(s + "Outsider");
    ASSERT_TRUE(pA && pB && pC && pSkip && pOutsider);
    // Builds scene, A, B below A, then Outsider and Skip beside A. Outsider belongs to another
    // project, Free and C are in no scene, and all the nodes must be in place before the writer
    // walks the tree.
    scene->AddChild(pA);
    pA->AddChild(pB);
    scene->AddChild(pOutsider);
    scene->AddChild(pSkip);
    // Bit 22 of the extra flags makes the walk pass over a node without writing it. The node still
    // appears later, from the plain list.
    pSkip->m_uiExtFlags |= 0x00400000u;

    for (int iMode = 0; iMode < 2; ++iMode)
    {
        OvXmlDocument document;
        ProjectWriteAttributes(project.p, &document, iMode);
        // The definition comes first, then A and B in tree order although the file lists B before
        // A. Free, Skip and C follow in list order, with nothing written twice.
        const std::vector<std::string> expected = {"D-OqWM-OqWD " + s + "Base", "I-OqWM-OqWS " + s + "A",
                                                   "I-OqWM-OqWS " + s + "B",    "I-OqWM-OqWS " + s + "Free",
                                                   "I-OqWM-OqWS " + s + "Skip", "I-OqWM-OqWS " + s + "C"};
        EXPECT_EQ(EntryKeysAndNames(document), expected) << iMode;
    }
    // The walk counts every held node it meets, written or skipped.
    OvXmlDocument counted;
    uint32_t uiCounter = 0;
    // Called directly, outside a full write. The counter reaches 3 for A, B and Skip, of which two
    // are written; Outsider is not held by this project and is not counted.
    project->WriteSceneSubtree(&counted, scene.p, &uiCounter, 0);
    EXPECT_EQ(uiCounter, 3u);
    EXPECT_EQ(EntryKeysAndNames(counted).size(), 2u);
    // A full write clears this list itself, but the direct call leaves A and B in it. A later
    // write would take them for done.
    project->m_Written.Clear();

    // Takes the scene and its nodes out of the tree while the holders still keep the scene and
    // both projects alive.
    scene->RemoveFromTree(1, 1);
}

TEST_F(OvProjectManagerTest, ProjectAndWorkspaceClassesCarryTheirEditorDataAndMenus)
{
    struct Case
    {
        OV_RTTI* pRecord;
        const char* pcIcon;
        const char* pcCategory;
        int32_t iWordA;
        int32_t iWordB;
        int32_t iFlagD;
    };
    // The icon is expected in both icon fields of a record, and null means that the class sets
    // none. The three numbers are its class flags A, B and D.
    const Case aCases[] = {
        {&OvProjectManager::s_Rtti, "Icons/OvProjectNode.bmp", "Editor", 1, 0, 0},
        {&OvDefProjectNode::s_Rtti, "Icons/OvProjectNode.bmp", nullptr, 1, 0, 1},
        {&OvWorkspaceManager::s_Rtti, "Icons/OWSM.bmp", "Editor", 0, 0, 0},
        {&OvDefWorkspaceNode::s_Rtti, nullptr, nullptr, 0, 1, 1},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pRecord->GetName());
        EXPECT_STREQ(c.pRecord->m_pcIcon, c.pcIcon);
        EXPECT_STREQ(c.pRecord->m_pcIcon2, c.pcIcon);
        EXPECT_STREQ(c.pRecord->m_pcCategory, c.pcCategory);
        EXPECT_EQ(c.pRecord->m_iClassFlagA, c.iWordA);
        EXPECT_EQ(c.pRecord->m_iClassFlagB, c.iWordB);
        EXPECT_EQ(c.pRecord->m_iClassFlagD, c.iFlagD);
    }
    // The node answers with its record's words.
    Held<OvDefWorkspaceNode> workspace(new OvDefWorkspaceNode);
    // A node made with new needs its own reference here, because the holder releases one at the
    // end without having taken any.
    workspace->AddRef();
    EXPECT_EQ(workspace->GetClassFlagA(), 0);
    EXPECT_EQ(workspace->GetClassFlagB(), 1);

    OvMenu* pProjectMenu = OvDefProjectNode::s_Rtti.m_pMenu;
    ASSERT_NE(pProjectMenu, nullptr);
    ASSERT_EQ(pProjectMenu->GetRoot()->GetChildCount(), 1);
    OvMenuEntry* pAddFile = pProjectMenu->GetRoot()->GetChild(0);
    EXPECT_STREQ(pAddFile->m_Label.GetCString(), "Add File to Project...");
    // A command packs a flag in the lowest bit and an id above it: flag 1 and id 22 give 1 + 2 *
    // 22 = 45. The workspace entry below follows the same rule with id 1 and gives 3.
    EXPECT_EQ(pAddFile->m_pMessage->m_uiCommand, 1 + 2 * 22);
    EXPECT_EQ(pAddFile->m_pMessage->m_uiKind, 7);
    EXPECT_EQ(pAddFile->m_pMessage->m_uiParam, 0u);
    EXPECT_EQ(pAddFile->m_pMenu, pProjectMenu);

    OvMenu* pWorkspaceMenu = OvDefWorkspaceNode::s_Rtti.m_pMenu;
    ASSERT_NE(pWorkspaceMenu, nullptr);
    ASSERT_EQ(pWorkspaceMenu->GetRoot()->GetChildCount(), 1);
    OvMenuEntry* pAddProject = pWorkspaceMenu->GetRoot()->GetChild(0);
    EXPECT_STREQ(pAddProject->m_Label.GetCString(), "Add Project to Workspace...");
    EXPECT_EQ(pAddProject->m_pMessage->m_uiCommand, 3);  // flag 1, id 1
    EXPECT_EQ(pAddProject->m_pMessage->m_uiKind, 1);
    // The parameter carries the class id of the project class, so the command knows which kind of
    // node to add.
    EXPECT_EQ(pAddProject->m_pMessage->m_uiParam, OvDefProjectNode::s_Rtti.GetClassId());
    EXPECT_EQ(pAddProject->m_pMessage->m_uiParam, OvMakeClassId("OVPD"));

    // The managers offer no menu entries.
    EXPECT_EQ(OvProjectManager::s_Rtti.m_pMenu->GetRoot()->GetChildCount(), 0);
    EXPECT_EQ(OvWorkspaceManager::s_Rtti.m_pMenu->GetRoot()->GetChildCount(), 0);
}
