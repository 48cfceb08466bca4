/*
 * Queues subtitle lines in a ring and plays them one after another. Say fills the slot at
 * m_iWrite, Update ages the line at m_iRead and steps past it once its reveal and hold are over,
 * and the display draws the slot that m_pCurrentLine points to. Equal indices mean an empty ring.
 * Lines come from direct calls or from text messages naming a speech id, which is looked up in a
 * table read from an XML file. When the last line runs out without being finished by hand, the
 * stored script callback is called once.
 */
#include "game/screens/OvAdventureGame_NarrativeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvMessage.h"
#include "core/OvXmlDocument.h"
#include "game/OvGameXmlFiles.h"
#include "game/hud/OvScreenPackageWait.h"
#include "script/OvLuaScriptManager.h"
#include "ui/SceneManager.h"
#include "script/OvSgLuaScriptNode.h"

OV_RTTI OvAdventureGame_NarrativeManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_NARRATIVE_MANAGER_NAME,
                                                 &OvManagerBase::s_Rtti, OvMakeClassId("ONAM"), 0,
                                                 sizeof(OvAdventureGame_NarrativeManager), &g_pNarrativeManagerSlot,
                                                 &OvNewObject<OvAdventureGame_NarrativeManager>);

namespace
{
constexpr uint8_t kNarrationColour[4] = {255, 183, 58, 255};
constexpr uint8_t kDialogueColour[4] = {255, 255, 255, 255};
constexpr char kWrapAfter[] = " &',-.:;!?";

void PrintLine(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* pcFormat, ...)
{
    char acLine[512];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acLine, sizeof acLine, pcFormat, args);
    va_end(args);
    // The finished line is passed through "%s" because it may itself contain percent signs, for
    // example from a path. Without a script manager it goes to stderr. Lines longer than the
    // buffer are cut by vsnprintf.
    if (OvLuaScriptManager* pScripts = OvLuaScriptManager::Get())
        pScripts->PrintMessage("%s", acLine);
    else
        std::fputs(acLine, stderr);
}

// Finds the key anywhere in the text, ignoring case; npos when absent.
size_t FindNoCase(const std::string& rText, const char* pcKey)
{
    const size_t uiKey = std::strlen(pcKey);
    // Written as a sum so that a text shorter than the key ends the loop at once; subtracting the
    // unsigned sizes would wrap around.
    for (size_t i = 0; i + uiKey <= rText.size(); ++i)
        if (strncasecmp(rText.c_str() + i, pcKey, uiKey) == 0)
            return i;
    return std::string::npos;
}

// The decimal number at the start of the name; -1 when it names an id past the
// limit, 0 when it does not start with a digit.
int64_t LeadingId(const char* pcName)
{
    int64_t iValue = 0;
    for (; *pcName >= '0' && *pcName <= '9'; ++pcName)
    {
        iValue = iValue * 10 + (*pcName - '0');
        // Tested after each digit, so even a very long run of digits stops here before the value
        // can overflow.
        if (iValue > OV_SPEECH_ID_LIMIT)
            return -1;
    }
    return iValue;
}

// Without an application the frame time is 0, so reveal and hold times stand still.
float FrameTime()
{
    const OvApplicationInterface* pApp = OvGetApplication();
    return pApp ? pApp->GetFrameTime() : 0.0f;
}
}  // namespace

OvAdventureGame_NarrativeManager* OvAdventureGame_NarrativeManager::Get()
{
    return dynamic_cast<OvAdventureGame_NarrativeManager*>(g_pNarrativeManagerSlot);
}

OvAdventureGame_NarrativeManager::OvAdventureGame_NarrativeManager()
{
    m_iPriority = 200;
    SetName(OV_NARRATIVE_MANAGER_NAME);
}

OvAdventureGame_NarrativeManager::~OvAdventureGame_NarrativeManager()
{
    // Cleared only while it still points here, so that another manager registered since then keeps
    // its place.
    OvScriptGameServices& rScripts = OvGetScriptGameServices();
    if (rScripts.m_pNarrative == this)
        rScripts.m_pNarrative = nullptr;
}

void OvAdventureGame_NarrativeManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
}

int OvAdventureGame_NarrativeManager::Open()
{
    // The flag keeps a second Open from joining again. If there is no application yet it stays
    // false, and a later Open tries once more.
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    OvGetScriptGameServices().m_pNarrative = this;
    return 1;
}

int OvAdventureGame_NarrativeManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    // The result is ignored: without the file the table stays as it was, and speech commands whose
    // id lies outside it do nothing.
    ReadSpeechIds(OV_SPEECH_ID_FILE);
    return 1;
}

// Works in two passes: the first finds the largest id, the second stores each text at its id, so
// that lookups are plain indexing. Ids 3 and 10 give 11 slots, and the unnamed ones hold empty
// strings. A repeated id keeps its last text, and a name without leading digits lands in slot 0.
// The old table is replaced only after the file has been read.
bool OvAdventureGame_NarrativeManager::ReadSpeechIds(const char* pcPath)
{
    std::unique_ptr<OvXmlDocument> pDocument = OvReadXmlFile(pcPath);
    if (!pDocument)
        return false;
    OvAttribute& rRoot = pDocument->GetRoot();
    int64_t iLargest = 0;
    bool bSkipped = false;
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
    {
        const int64_t iId = LeadingId(rRoot.GetChild(i)->m_Name.GetCString());
        if (iId < 0)
            bSkipped = true;
        iLargest = std::max(iLargest, iId);
    }
    if (bSkipped)
        PrintLine("OvAdventureGame_NarrativeManager: \"%s\" names speech ids above %d; they are skipped\n", pcPath,
                  OV_SPEECH_ID_LIMIT);
    m_SpeechIds.assign(size_t(iLargest) + 1, std::string());
    for (int32_t i = 0; i < rRoot.GetChildCount(); ++i)
    {
        const OvAttribute* pEntry = rRoot.GetChild(i);
        const int64_t iId = LeadingId(pEntry->m_Name.GetCString());
        if (iId >= 0)
            m_SpeechIds[size_t(iId)] = pEntry->m_Text.GetCString();
    }
    return true;
}

// --- Lines ---------------------------------------------------------------------------------------------

void OvAdventureGame_NarrativeManager::WrapText(std::string& rText, uint32_t uiWidth)
{
    const int64_t iLength = int64_t(rText.size());
    std::vector<int64_t> candidates;
    // strchr also matches the terminating zero of kWrapAfter, hence the extra test for '\0'. The
    // signed length lets an empty text skip this loop.
    for (int64_t p = 1; p <= iLength - 1; ++p)
        if ((rText[size_t(p)] == ' ' || rText[size_t(p)] == '\n') && std::strchr(kWrapAfter, rText[size_t(p - 1)]) &&
            rText[size_t(p - 1)] != '\0')
            candidates.push_back(p);
    const size_t uiCount = candidates.size();
    candidates.push_back(iLength - 1);
    const int64_t iWidth = int64_t(uiWidth);
    int64_t s = 0;
    for (size_t k = 0; k < uiCount; ++k)
    {
        const int64_t c = candidates[k], n = candidates[k + 1];
        // The candidate itself is already too far away, so the last plain space within the width
        // is taken instead, searching backwards.
        if (c - s >= iWidth)
        {
            for (int64_t q = s + iWidth; q > s; --q)
                if (q < iLength && rText[size_t(q)] == ' ')
                {
                    rText[size_t(q)] = '\n';
                    s = q;
                    break;
                }
        }
        else if (n - s >= iWidth)
        {
            rText[size_t(c)] = '\n';
            s = c;
        }
    }
}

int32_t OvAdventureGame_NarrativeManager::Say(OvString& rText, float fRevealTime, float fHold, OvSgActorNode* pSpeaker,
                                              bool bDialogue)
{
    // One slot always stays free. If all were filled, m_iWrite would meet m_iRead and the full
    // ring would look empty. A refused line leaves rText untouched.
    if (GetWaitingLines() >= OV_SUBTITLE_RING - 1)
    {
        PrintLine("OvAdventureGame_NarrativeManager Say, unable to say, no more space\n");
        return -1;
    }
    // The caller's string is changed: it gets a closing full stop if it has no end mark, and the
    // line breaks. An empty text becomes ".".
    std::string text = rText.GetCString();
    if (text.empty() || (text.back() != '.' && text.back() != '!' && text.back() != '?'))
        text += '.';
    WrapText(text);
    rText.AssignCString(text.c_str());

    // Dialogue said while the subtitle mode is 0 is still queued, with an empty text, so that its
    // hold time still runs.
    const bool bShow = !bDialogue || m_iSubtitleMode != 0;
    if (!bShow)
        m_Display.ShowSubtitleBox(false);
    OvSubtitleLine& rLine = m_aRing[m_iWrite];
    rLine.m_Text.AssignCString(bShow ? text.c_str() : "");
    rLine.m_ShownText.AssignCString("");
    // 40 characters with a reveal time of 2 seconds give 20 per second. A time of zero or less
    // gives rate 0, which AdvanceLine treats as fully revealed at once.
    rLine.m_fRevealRate = fRevealTime > 0.0f ? float(rLine.m_Text.GetLength()) / fRevealTime : 0.0f;
    rLine.m_fHold = fHold;
    std::memcpy(rLine.m_aucColour, bDialogue ? kDialogueColour : kNarrationColour, 4);
    rLine.m_fRevealed = 0.0f;
    // A negative hold means no time limit: the line stays until FinishLine releases it.
    rLine.m_bHeld = fHold < 0.0f;
    rLine.m_bReleased = false;
    // Only a line entering an empty ring becomes current here; otherwise Update makes it current
    // when its turn comes. The test must come before m_iWrite moves on.
    if (m_iRead == m_iWrite)
        m_Display.m_pCurrentLine = &rLine;
    // Once the line is current, so that the panel comes in with its text.
    if (bShow)
        m_Display.ShowSubtitleBox(true);
    const int32_t iIndex = m_iWrite;
    m_iWrite = (m_iWrite + 1) % OV_SUBTITLE_RING;
    return iIndex;
}

int32_t OvAdventureGame_NarrativeManager::SayLine(const char* pcText, float fRevealTime, float fHold,
                                                  OvSgActorNode* pSpeaker, bool bDialogue)
{
    OvString text;
    text.AssignCString(pcText ? pcText : "");
    return Say(text, fRevealTime, fHold, pSpeaker, bDialogue);
}

// Returns true once the line is over. The hold starts counting only after the reveal: 40
// characters at 20 per second need m_fRevealed to reach 41, about 2.05 seconds.
bool OvAdventureGame_NarrativeManager::AdvanceLine(OvSubtitleLine& rLine, float fFrameTime)
{
    const float fLength = float(rLine.m_Text.GetLength());
    if (!(rLine.m_fRevealRate > 0.0f) && !(rLine.m_fRevealRate < 0.0f))
    {
        rLine.m_fRevealed = fLength + 1.0f;
        rLine.m_ShownText = rLine.m_Text;
    }
    else if (rLine.m_fRevealRate > 0.0f && std::floor(std::max(rLine.m_fRevealed, 0.0f)) <= fLength)
    {
        rLine.m_fRevealed += rLine.m_fRevealRate * fFrameTime;
        // The whole text is handed over from the first step; m_fRevealed only times the phase.
        rLine.m_ShownText = rLine.m_Text;
        return false;
    }
    // A held line waits here with its remaining hold time untouched.
    if (rLine.m_bHeld && !rLine.m_bReleased)
        return false;
    rLine.m_bReleased = false;
    rLine.m_fHold -= fFrameTime;
    return rLine.m_fHold < 0.0f;
}

// Measures the distance from m_iRead around the ring. In a ring of 8 with m_iRead at 6 and 3 lines
// waiting, slot 0 has distance 2 and is inside, slot 1 has distance 3 and is not.
bool OvAdventureGame_NarrativeManager::IsInRing(int32_t iLine) const
{
    return iLine >= 0 && iLine < OV_SUBTITLE_RING &&
           (iLine - m_iRead + OV_SUBTITLE_RING) % OV_SUBTITLE_RING < GetWaitingLines();
}

// Answers from the slot's own counters, not from its place in the queue, so the index of a reused
// slot speaks for the newer line.
bool OvAdventureGame_NarrativeManager::IsLineActive(int32_t iLine) const
{
    if (iLine < 0 || iLine >= OV_SUBTITLE_RING)
        return false;
    const OvSubtitleLine& rLine = m_aRing[iLine];
    return std::floor(std::max(rLine.m_fRevealed, 0.0f)) <= float(rLine.m_Text.GetLength()) || rLine.m_fHold >= 0.0f;
}

bool OvAdventureGame_NarrativeManager::IsLineFinished(int32_t iLine) const
{
    // A line that Update has already stepped past is no longer in the ring and gives false, not
    // true.
    if (!IsInRing(iLine))
        return false;
    const OvSubtitleLine& rLine = m_aRing[iLine];
    return std::floor(std::max(rLine.m_fRevealed, 0.0f)) > float(rLine.m_Text.GetLength()) || rLine.m_fHold < 0.0f;
}

// Marks the line as over but does not move m_iRead; the next AdvanceLine on it returns true.
void OvAdventureGame_NarrativeManager::FinishLine(int32_t iLine)
{
    if (iLine < 0 || iLine >= OV_SUBTITLE_RING)
        return;
    OvSubtitleLine& rLine = m_aRing[iLine];
    const float fLength = float(rLine.m_Text.GetLength());
    if (std::floor(std::max(rLine.m_fRevealed, 0.0f)) <= fLength)
    {
        rLine.m_fRevealed = fLength + 1.0f;
        rLine.m_ShownText = rLine.m_Text;
    }
    if (rLine.m_fHold >= 0.0f || rLine.m_bHeld)
    {
        rLine.m_bReleased = true;
        // Just below zero, so AdvanceLine reports the end even when the frame time is 0.
        rLine.m_fHold = -1e-7f;
    }
    rLine.m_bHeld = false;
    // Finishing a line by hand drops the callback, so a skipped line does not call the script. A
    // callback must therefore be set after any such call.
    m_SayCallback.Clear();
    m_SayCallbackName.clear();
    // The line on screen is over: the next update moves past it, and this
    // frame's picture already shows it gone (a skip is seen a frame sooner).
    if (m_Display.m_pCurrentLine == &rLine)
        m_Display.m_Text.SetText("");
}

// The finished lines keep their slots until Update steps past them, one per call.
void OvAdventureGame_NarrativeManager::FinishAllLines()
{
    for (int32_t i = m_iRead; i != m_iWrite; i = (i + 1) % OV_SUBTITLE_RING)
        FinishLine(i);
}

void OvAdventureGame_NarrativeManager::HoldCurrentLine()
{
    if (m_iRead != m_iWrite)
        m_aRing[m_iRead].m_bHeld = true;
}

void OvAdventureGame_NarrativeManager::SetSayCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    m_SayCallback.Set(pScript);
    m_SayCallbackName = pcFunction ? pcFunction : "";
}

void OvAdventureGame_NarrativeManager::FireSayCallback()
{
    OvNodeBase* pNode = m_SayCallback.Get();
    if (!pNode)
        return;
    // Our own reference keeps the node alive through the call, whatever it sets.
    pNode->AddRef();
    // Name and node are taken out before the call, because the script function may set a new
    // callback, which clearing afterwards would wipe.
    const std::string name = m_SayCallbackName;
    m_SayCallback.Clear();
    m_SayCallbackName.clear();
    if (auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(pNode))
        pScript->CallScriptFunction(name.c_str(), 1);
    OvNodeBase::Release(pNode);
}

// Keeps each screen at most once, so repeated requests or releases change nothing. If two screens
// hide the subtitles, they return only when both have released. The pointers serve as keys and are
// never followed.
void OvAdventureGame_NarrativeManager::SetHideRequest(const void* pScreen, bool bRelease)
{
    auto it = std::find(m_HideRequests.begin(), m_HideRequests.end(), pScreen);
    if (it != m_HideRequests.end() && bRelease)
    {
        *it = m_HideRequests.back();
        m_HideRequests.pop_back();
    }
    else if (it == m_HideRequests.end() && !bRelease)
        m_HideRequests.push_back(pScreen);
    if (!m_HideRequests.empty() && m_Display.m_bSceneShown)
    {
        m_Display.m_bKeepHidden = 1;
        m_Display.HideScene();
    }
    else if (m_HideRequests.empty() && !m_Display.m_bSceneShown)
    {
        m_Display.m_bKeepHidden = 0;
        m_Display.ShowScene();
    }
}

// --- Per frame -------------------------------------------------------------------------------------------

void OvAdventureGame_NarrativeManager::Update()
{
    if (m_Display.m_bInitialised && !m_bPackageRefused)
    {
        if (!m_Display.m_bLoaded && !m_Display.m_bLoadPending && !m_Display.m_sLayoutPath.empty())
        {
            m_Display.Start();
            OvWaitForScreenPackage(m_Display);
            // A package that does not load is asked for again only after the next reset.
            if (!m_Display.m_bLoadPending && (!m_Display.m_bLoaded || !SceneManager::Get().FindScene(m_Display.m_uiSceneId)))
            {
                m_Display.Unload();
                std::fprintf(stderr,
                             "OvAdventureGame_NarrativeManager: the subtitle package \"%s\" is missing or refused; "
                             "no subtitles are shown\n",
                             m_Display.m_sLayoutPath.c_str());
                m_bPackageRefused = true;
            }
        }
        else
            OvWaitForScreenPackage(m_Display);
    }
    // At most one line is retired per frame. This runs before the display's update, so that the
    // following line is drawn in the same frame.
    if (m_iRead != m_iWrite && AdvanceLine(m_aRing[m_iRead], FrameTime()))
    {
        m_iRead = (m_iRead + 1) % OV_SUBTITLE_RING;
        if (m_iRead == m_iWrite)
        {
            // The box closes before the callback runs: the script may say a new line, and closing
            // afterwards would drop it as the current line.
            m_Display.ShowSubtitleBox(false);
            FireSayCallback();
        }
        else
            m_Display.m_pCurrentLine = &m_aRing[m_iRead];
    }
    // While a screen hides the subtitles only the drawing stops; the line's times above run on.
    if (m_HideRequests.empty())
        m_Display.Update();
    if (m_iRead == m_iWrite && m_iSubtitleMode != 0)
        m_Display.ShowSubtitleBox(false);
}

// Lines are finished, not removed, and their callback is dropped with them. Clearing
// m_bPackageRefused lets Update ask for the package again.
int OvAdventureGame_NarrativeManager::Reset(OvMessage* pMessage)
{
    FinishAllLines();
    m_bPackageRefused = false;
    m_Display.EnsureInit();
    SetSubtitlesPosition(0.0f, 0.0f);
    return OvManagerBase::Reset(pMessage);
}

void OvAdventureGame_NarrativeManager::HandleMessage(OvMessage* pMessage)
{
    if (!pMessage)
        return;
    const std::string text = pMessage->m_Text.GetCString();
    static const char kSid[] = "OvSidCommand::";
    // The key may stand anywhere in the text and in any case; subtracting 1 leaves out the
    // terminating zero, so "OvSidCommand::12||3.5" passes on "12||3.5".
    if (const size_t uiAt = FindNoCase(text, kSid); uiAt != std::string::npos)
        HandleSpeechCommand(text.substr(uiAt + sizeof kSid - 1));
    else if (FindNoCase(text, "ResetSidToIgnore") != std::string::npos)
    {
        m_IgnoreList.clear();
        m_IgnoreList.shrink_to_fit();
    }
    else if (FindNoCase(text, "AddSidToIgnore") != std::string::npos)
        m_IgnoreList.push_back(int32_t(pMessage->m_uiParam));
    else
        OvManagerBase::HandleMessage(pMessage);
}

// Takes "id||seconds": "12||3.5" shows entry 12 for 3.5 seconds. An id outside the table or an
// entry without a subtitle leaves the running lines alone.
void OvAdventureGame_NarrativeManager::HandleSpeechCommand(const std::string& rRest)
{
    const size_t uiBars = rRest.find("||");
    const std::string first = rRest.substr(0, uiBars);
    // Without "||" there is no time: the subtitle's length sets the hold.
    const std::string second = uiBars == std::string::npos ? std::string() : rRest.substr(uiBars + 2);
    const long iId = std::strtol(first.c_str(), nullptr, 10);
    const float fSeconds = second.empty() ? 0.0f : std::strtof(second.c_str(), nullptr);
    if (iId < 0 || size_t(iId) >= m_SpeechIds.size())
        return;
    const std::string& rEntry = m_SpeechIds[size_t(iId)];
    // Only the part after the first "::" is shown; an entry without it is shown whole.
    const size_t uiColons = rEntry.find("::");
    const std::string subtitle = uiColons == std::string::npos ? rEntry : rEntry.substr(uiColons + 2);
    if (subtitle.empty())
        return;
    // A missing or zero time is derived from the length: 40 characters give 40 * 0.0625 + 1 = 3.5
    // seconds. A negative time makes a held line.
    const float fHold = fSeconds != 0.0f ? fSeconds : float(subtitle.size()) * 0.0625f + 1.0f;
    FinishAllLines();
    SayLine(subtitle.c_str(), 0.0f, fHold, nullptr, true);
}

bool OvAdventureGame_NarrativeManager::IsSpeechIdIgnored(int32_t iSpeechId) const
{
    // Searches the ids gathered by "AddSidToIgnore" messages since the last "ResetSidToIgnore"; an
    // id added twice does no harm.
    return std::find(m_IgnoreList.begin(), m_IgnoreList.end(), iSpeechId) != m_IgnoreList.end();
}
