/*
 * Collects a script's dialogue options, hands them to the choice screen and calls the script
 * function behind the chosen button. AddOption fills m_aOptions until Start passes the text ids to
 * the screen in the same order, so a button index is also an option index. Update loads the
 * screen, steps it and polls m_iChosen, and fires once the screen has closed and its exit
 * animation is over. m_bStarted marks a running choice: while it is set, AddOption and Start
 * refuse. Reset has to run first, since it is what initialises the screen here.
 */
#include "game/screens/OvAdventureGame_DecisionManager.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvStringIdHash.h"
#include "game/hud/OvScreenPackageWait.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvLuaScriptManager.h"
#include "ui/SceneManager.h"
#include "script/OvSgLuaScriptNode.h"

OV_RTTI OvAdventureGame_DecisionManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_DECISION_MANAGER_NAME,
                                                &OvManagerBase::s_Rtti, OvMakeClassId("ODEM"), 0,
                                                sizeof(OvAdventureGame_DecisionManager), &g_pDecisionManagerSlot,
                                                &OvNewObject<OvAdventureGame_DecisionManager>);

namespace
{
void Print(const char* pcLine)
{
    // Lines go to stderr when no script manager exists. The text is passed as an argument to "%s"
    // so that a percent sign in it is not read as a format.
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        pScripts->PrintMessage("%s", pcLine);
    else
        std::fputs(pcLine, stderr);
}
}  // namespace

OvAdventureGame_DecisionManager* OvAdventureGame_DecisionManager::Get()
{
    return dynamic_cast<OvAdventureGame_DecisionManager*>(g_pDecisionManagerSlot);
}

OvAdventureGame_DecisionManager::OvAdventureGame_DecisionManager()
{
    m_iPriority = 200;
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    SetName(OV_DECISION_MANAGER_NAME);
}

OvAdventureGame_DecisionManager::~OvAdventureGame_DecisionManager() = default;

void OvAdventureGame_DecisionManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
}

int OvAdventureGame_DecisionManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_DecisionManager::Open()
{
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    return 1;
}

void OvAdventureGame_DecisionManager::AddOption(const char* pcFirst, const char* pcSecond, OvSgLuaScriptNode* pNode,
                                                const char* pcFunction)
{
    if (m_bStarted)
    {
        Print("OvAdventureGame_DecisionManager AddOption, unable to add option UI has started\n");
        return;
    }
    if (m_ucOptionCount >= OV_DECISION_BUTTONS)
    {
        Print("OvAdventureGame_DecisionManager AddOption, unable to add option, no more space\n");
        return;
    }
    const char* pcA = pcFirst ? pcFirst : "";
    const char* pcB = pcSecond ? pcSecond : "";
    Option& rOption = m_aOptions[m_ucOptionCount];
    rOption.m_uiFirstId = StringIdHash(pcA);
    rOption.m_uiTextId = StringIdHash(pcB);
    rOption.m_Node.Set(pNode);
    rOption.m_Function = pcFunction ? pcFunction : "";
    char acDescription[512];
    // The slot index counts from 0 and the description from 1: the third option goes into
    // m_aOptions[2] and reads "Option: 3". snprintf cuts longer text to 511 characters plus the
    // terminator.
    std::snprintf(acDescription, sizeof acDescription, "Option: %d\t %s, %s", m_ucOptionCount + 1, pcA, pcB);
    rOption.m_Description = acDescription;
    ++m_ucOptionCount;
}

void OvAdventureGame_DecisionManager::Start()
{
    if (m_bStarted)
        Print("OvAdventureGame_DecisionManager Start, unable to start, it's already started\n");
    else if (m_ucOptionCount == 0)
        Print("OvAdventureGame_DecisionManager Start, unable to start, not enough options\n");
    else if (!m_Screen.m_bInitialised || m_bPackageRefused)
        Print("OvAdventureGame_DecisionManager Start, unable to start, no dialogue screen\n");
    else
    {
        uint32_t auiIds[OV_DECISION_BUTTONS] = {};
        for (int32_t i = 0; i < m_ucOptionCount; ++i)
            auiIds[i] = m_aOptions[i].m_uiTextId;
        m_Screen.ShowOptions(m_ucOptionCount, auiIds);
        m_bStarted = true;
    }
}

// Clears the whole array rather than the first m_ucOptionCount entries, because both callers have
// already set the count to 0. Ids and descriptions stay until AddOption overwrites them.
void OvAdventureGame_DecisionManager::DropOptions()
{
    for (Option& rOption : m_aOptions)
    {
        rOption.m_Node.Clear();
        rOption.m_Function.clear();
    }
}

void OvAdventureGame_DecisionManager::Update()
{
    if (m_Screen.m_bInitialised && !m_bPackageRefused)
    {
        if (m_Screen.m_bLoaded)
            m_Screen.ShowScene();
        else if (!m_Screen.m_bLoadPending && !m_Screen.m_sLayoutPath.empty())
        {
            m_Screen.Start();
            OvWaitForScreenPackage(m_Screen);
            // A package that does not load is asked for again only after the next reset.
            if (!m_Screen.m_bLoadPending && (!m_Screen.m_bLoaded || !SceneManager::Get().FindScene(m_Screen.m_uiSceneId)))
            {
                m_Screen.Unload();
                std::fprintf(stderr,
                             "OvAdventureGame_DecisionManager: the dialogue package \"%s\" is missing or refused; "
                             "no choice can show\n",
                             m_Screen.m_sLayoutPath.c_str());
                m_bPackageRefused = true;
            }
        }
        OvWaitForScreenPackage(m_Screen);
    }
    m_Screen.Update();
    const int32_t iChosen = m_Screen.m_iChosen;
    // m_iChosen keeps its last value after firing, so it proves nothing alone. m_bStarted stops a
    // second call for the same choice, and m_bShown holds back an old index while a new choice is
    // on screen.
    if (!m_bStarted || iChosen < 0 || iChosen >= OV_DECISION_BUTTONS || m_Screen.m_bShown ||
        m_Screen.m_bTransitionPending)
        return;
    // The choice ends before the call, since the called function may add options and start the
    // next choice, which m_bStarted would refuse.
    m_ucOptionCount = 0;
    m_bStarted = false;
    // The chosen node stays alive through its call, even when the called function
    // adds new options over this one.
    OvNodeBase* pNode = m_aOptions[iChosen].m_Node.Get();
    // Copied because DropOptions clears the stored name before the call.
    const std::string function = m_aOptions[iChosen].m_Function;
    if (pNode)
        pNode->AddRef();
    DropOptions();
    // A null node or one of another class gives null here, and the choice ends without a call.
    if (auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(pNode))
        pScript->CallScriptFunction(function.c_str(), 1);
    OvNodeBase::Release(pNode);
}

int OvAdventureGame_DecisionManager::Reset(OvMessage* pMessage)
{
    m_ucOptionCount = 0;
    m_bStarted = false;
    m_bPackageRefused = false;
    DropOptions();
    // Init returns early without an episode and leaves m_bInitialised clear, so a later reset
    // tries again.
    if (!m_Screen.m_bInitialised)
        m_Screen.Init();
    m_Screen.SetButtonsShown(false);
    m_Screen.m_iFocus = -1;
    m_Screen.EmptySlots();
    return OvManagerBase::Reset(pMessage);
}

// --- Script methods ------------------------------------------------------------------------------------

namespace
{
using DecisionManager = OvAdventureGame_DecisionManager;

void DecisionAddOption(DecisionManager* pManager, const char* pcTitle, const char* pcText, OvSgLuaScriptNode* pScript,
                       const char* pcFunction)
{
    pManager->AddOption(pcTitle, pcText, pScript, pcFunction);
}

void RegisterDecisionManagerMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_DECISION_MANAGER_NAME>(pState, "AddOption", &DecisionAddOption);
    OvLuaRegisterMethod(pState, "Start", &DecisionManager::Start);
}
const OvLuaClassMethods g_DecisionManagerMethods(OV_DECISION_MANAGER_NAME, &RegisterDecisionManagerMethods);
}  // namespace
