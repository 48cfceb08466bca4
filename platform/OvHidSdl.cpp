// The HID layer's SDL2 backend: SDL's joysticks described as HID property trees.
// A device SDL knows as a game controller is described through its standard
// mapping in the generic pad layout; any other joystick raw (axes, buttons, hats).
#include <SDL.h>

#include <map>
#include <vector>

#include "platform/OvHid.h"

namespace
{
// What one element reads; the element's cookie is its index in the pad's list.
struct SdlRead
{
    // Selects the SDL call GetValue makes. The joystick kinds count raw inputs, while the pad
    // kinds go through SDL's controller mapping.
    enum Kind
    {
        kJoyAxis,
        kJoyButton,
        kJoyHat,
        kPadAxis,
        kPadButton
    };
    Kind kind;
    // A raw axis, button or hat number, or for the pad kinds the SDL_GameControllerAxis or
    // SDL_GameControllerButton value.
    int iIndex;
    // The one direction of the hat this element stands for; 0 and unused for the other kinds.
    uint8_t uiHatMask;
};

// One opened SDL device. Describe creates it and parks it in m_Pending, Open hands it to the
// caller as the interface pointer, and Close closes the SDL handle and deletes it.
struct SdlPad
{
    // With a controller this is the controller's own joystick, borrowed and not opened separately.
    SDL_Joystick* pJoystick = nullptr;
    SDL_GameController* pController = nullptr;
    std::vector<SdlRead> reads;
    std::vector<long> last;   // by cookie: the value read while attached
    // By cookie: the button went down since the last read, so a press released
    // before the frame read it still reads once as down.
    std::vector<uint8_t> downSince;
};

HidProperty Element(uint32_t uiType, long lPage, long lUsage, uint32_t uiCookie, long lMin, long lMax)
{
    HidProperty e = HidProperty::Dictionary();
    e.Set("Type", HidProperty::Number(uiType))
        .Set("UsagePage", HidProperty::Number(lPage))
        .Set("Usage", HidProperty::Number(lUsage))
        .Set("ElementCookie", HidProperty::Number(uiCookie))
        .Set("Min", HidProperty::Number(lMin))
        .Set("Max", HidProperty::Number(lMax));
    return e;
}

class HidSdlBackend : public HidBackend
{
public:
    void Enumerate(std::vector<HidService>& rServices) override
    {
        // Set only after SDL started, so a failed start is tried again at the next scan.
        if (!m_bStarted)
        {
            if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            {
                hid_ReportError(SDL_GetError());
                return;
            }
            m_bStarted = true;
        }
        SDL_JoystickUpdate();
        const int iCount = SDL_NumJoysticks();
        for (int i = 0; i < iCount; ++i)
        {
            HidService service;
            // Devices already listed or pending are refused, so a repeated scan adds only new
            // ones.
            if (Describe(i, service))
                rServices.push_back(std::move(service));
        }
    }

    // Opens nothing itself: Describe has already opened the device, because SDL tells the axis and
    // button counts only of an open joystick. This passes the waiting pad on, once per
    // description. A second call for the same handle, or one for a device SDL could not open,
    // answers null with error -1.
    void* Open(uintptr_t uiService, long* plError) override
    {
        auto it = m_Pending.find(uiService);
        if (it == m_Pending.end())
        {
            *plError = -1;
            return nullptr;
        }
        SdlPad* pPad = it->second;
        m_Pending.erase(it);
        return pPad;
    }

    void Close(void* pInterface) override
    {
        auto* pPad = static_cast<SdlPad*>(pInterface);
        // Closing the controller also lets go of its joystick, so just one of the two is closed.
        if (pPad->pController)
            SDL_GameControllerClose(pPad->pController);
        else if (pPad->pJoystick)
            SDL_JoystickClose(pPad->pJoystick);
        delete pPad;
    }

    int GetValue(void* pInterface, uint32_t uiCookie, long* plValue) override
    {
        auto* pPad = static_cast<SdlPad*>(pInterface);
        if (uiCookie >= pPad->reads.size())
            return 0;
        // Sized at the first read and filled with 0, so a pad that goes away before it was ever
        // read answers 0.
        if (pPad->last.size() != pPad->reads.size())
            pPad->last.assign(pPad->reads.size(), 0);
        // SDL recentres a joystick that went away before its removal event is
        // drained; until then the device answers what it read last, so a pad
        // unplugged with a button down keeps it down.
        if (!SDL_JoystickGetAttached(pPad->pJoystick))
        {
            *plValue = pPad->last[uiCookie];
            return 1;
        }
        const SdlRead& r = pPad->reads[uiCookie];
        // The marks stay empty until the first button-down event, hence the size check. Reading
        // consumes the mark: a button pressed and released between two frames reads 1 in the next
        // frame and 0 in the one after.
        const bool bDownSince = uiCookie < pPad->downSince.size() && pPad->downSince[uiCookie];
        if (bDownSince)
            pPad->downSince[uiCookie] = 0;
        switch (r.kind)
        {
        case SdlRead::kJoyAxis: *plValue = SDL_JoystickGetAxis(pPad->pJoystick, r.iIndex); break;
        case SdlRead::kJoyButton: *plValue = SDL_JoystickGetButton(pPad->pJoystick, r.iIndex); break;
        // A hat reports its directions as bits, so a diagonal sets two elements: up-right is 1 | 2
        // = 3, and both the up and the right element read 1.
        case SdlRead::kJoyHat: *plValue = (SDL_JoystickGetHat(pPad->pJoystick, r.iIndex) & r.uiHatMask) ? 1 : 0; break;
        case SdlRead::kPadAxis:
            *plValue = SDL_GameControllerGetAxis(pPad->pController, SDL_GameControllerAxis(r.iIndex));
            break;
        case SdlRead::kPadButton:
            *plValue = SDL_GameControllerGetButton(pPad->pController, SDL_GameControllerButton(r.iIndex));
            break;
        }
        // Applied after the switch because SDL may already report the button up again.
        if (bDownSince)
            *plValue = 1;
        // Keeps the answer as given, including a forced 1, for reads after the device has gone.
        pPad->last[uiCookie] = *plValue;
        return 1;
    }

    // A button-down event of SDL's: marks the button of the pad it belongs to.
    void NoteButtonDown(SDL_JoystickID iWhich, SdlRead::Kind kind, int iIndex)
    {
        // Takes each listed interface for an SdlPad, so it may run only while this backend is in
        // use; hid_ProcessSdlEvent checks that first.
        for (HidDeviceRecord* p = hid_FirstListedDevice(); p; p = hid_NextListedDevice(p))
        {
            auto* pPad = static_cast<SdlPad*>(p->interface);
            if (!pPad || !pPad->pJoystick || SDL_JoystickInstanceID(pPad->pJoystick) != iWhich)
                continue;
            // The kind has to match as well as the index. SDL also sends raw joystick events for a
            // controller's press, with raw numbering; a controller pad has no kJoyButton reads, so
            // those mark nothing.
            for (size_t i = 0; i < pPad->reads.size(); ++i)
                if (pPad->reads[i].kind == kind && pPad->reads[i].iIndex == iIndex)
                {
                    // Growing the list keeps marks already set for other buttons.
                    pPad->downSince.resize(pPad->reads.size(), 0);
                    pPad->downSince[i] = 1;
                }
            return;
        }
    }

    bool IsStarted() const { return m_bStarted; }

    // Describes device index i; false when it is already listed.
    bool Describe(int i, HidService& rService)
    {
        // Index i is only a position in SDL's present list and shifts as devices come and go. The
        // instance id stays with the device while it is connected and is what the removal event
        // carries, so it becomes the handle.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0)
            return false;
        rService.handle = uintptr_t(id);
        // SDL also queues added events for devices present when it started; those the first scan
        // has listed are turned away here.
        for (HidDeviceRecord* p = hid_FirstListedDevice(); p; p = hid_NextListedDevice(p))
            if (p->notification == rService.handle)
                return false;
        if (m_Pending.count(rService.handle))
            return false;

        auto pProps = std::make_unique<HidProperty>();
        // Controllers and raw joysticks are announced with the same primary page and usage, 1 and
        // 5.
        pProps->Set("VendorID", HidProperty::Number(SDL_JoystickGetDeviceVendor(i)))
            .Set("ProductID", HidProperty::Number(SDL_JoystickGetDeviceProduct(i)))
            .Set("VersionNumber", HidProperty::Number(SDL_JoystickGetDeviceProductVersion(i)))
            .Set("PrimaryUsagePage", HidProperty::Number(1))
            .Set("PrimaryUsage", HidProperty::Number(5));
        const char* pcName = SDL_JoystickNameForIndex(i);
        pProps->Set("Product", HidProperty::Text(pcName ? pcName : ""));

        auto* pPad = new SdlPad;
        // The collection is a container without an entry in reads; the inputs are attached to it
        // once they are all known.
        HidProperty collection = Element(kHidElementCollection, 1, 5, 0, 0, 0);
        HidProperty inputs = HidProperty::Array();
        if (SDL_IsGameController(i))
        {
            // When this fails pJoystick stays null, and the device takes the path for devices that
            // cannot be opened.
            pPad->pController = SDL_GameControllerOpen(i);
            if (pPad->pController)
            {
                pPad->pJoystick = SDL_GameControllerGetJoystick(pPad->pController);
                pProps->Set("Transport", HidProperty::Text("SDL GameController"));
                const struct
                {
                    long usage;
                    SDL_GameControllerAxis axis;
                    // Sticks rest in the middle of a signed range, while SDL reports triggers from
                    // 0 to 32767.
                    long min;
                } axes[] = {{0x30, SDL_CONTROLLER_AXIS_LEFTX, -32768},        {0x31, SDL_CONTROLLER_AXIS_LEFTY, -32768},
                            {0x32, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0},       {0x33, SDL_CONTROLLER_AXIS_RIGHTX, -32768},
                            {0x34, SDL_CONTROLLER_AXIS_RIGHTY, -32768},       {0x35, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0}};
                for (const auto& a : axes)
                {
                    // The cookie is the size of reads before the push below, which makes it the
                    // index of the read added next. Keep the two pushes paired and in this order.
                    // The six axes get cookies 0-5 and the fourteen buttons 6-19.
                    inputs.array.push_back(
                        Element(kHidElementInputMisc, 1, a.usage, uint32_t(pPad->reads.size()), a.min, 32767));
                    pPad->reads.push_back({SdlRead::kPadAxis, int(a.axis), 0});
                }
                // Buttons in the generic layout: faces 1-4, shoulders 5, 6, Back 7,
                // Start 8, stick clicks 9, 10, D-pad up, right, down, left 11-14.
                const SDL_GameControllerButton buttons[] = {
                    SDL_CONTROLLER_BUTTON_A,           SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
                    SDL_CONTROLLER_BUTTON_Y,           SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_BACK,     SDL_CONTROLLER_BUTTON_START,
                    SDL_CONTROLLER_BUTTON_LEFTSTICK,   SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_DPAD_UP,
                    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,  SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT};
                long lUsage = 1;
                for (SDL_GameControllerButton b : buttons)
                {
                    inputs.array.push_back(
                        Element(kHidElementInputButton, 9, lUsage++, uint32_t(pPad->reads.size()), 0, 1));
                    pPad->reads.push_back({SdlRead::kPadButton, int(b), 0});
                }
            }
        }
        else
        {
            pPad->pJoystick = SDL_JoystickOpen(i);
            if (pPad->pJoystick)
            {
                pProps->Set("Transport", HidProperty::Text("SDL Joystick"));
                const int iAxes = SDL_JoystickNumAxes(pPad->pJoystick);
                // Stops at six axes, usages 0x30 to 0x35; further ones are not described.
                for (int a = 0; a < iAxes && a < 6; ++a)
                {
                    inputs.array.push_back(
                        Element(kHidElementInputMisc, 1, 0x30 + a, uint32_t(pPad->reads.size()), -32768, 32767));
                    pPad->reads.push_back({SdlRead::kJoyAxis, a, 0});
                }
                const int iButtons = SDL_JoystickNumButtons(pPad->pJoystick);
                for (int b = 0; b < iButtons; ++b)
                {
                    // SDL numbers buttons from 0 and the usages start at 1, so button 0 has usage
                    // 1.
                    inputs.array.push_back(
                        Element(kHidElementInputButton, 9, b + 1, uint32_t(pPad->reads.size()), 0, 1));
                    pPad->reads.push_back({SdlRead::kJoyButton, b, 0});
                }
                const int iHats = SDL_JoystickNumHats(pPad->pJoystick);
                const struct
                {
                    long usage;
                    uint8_t mask;
                } dirs[] = {{0x90, SDL_HAT_UP}, {0x91, SDL_HAT_DOWN}, {0x92, SDL_HAT_RIGHT}, {0x93, SDL_HAT_LEFT}};
                // Each hat becomes four on/off elements. A joystick with 2 axes, 10 buttons and 1
                // hat has axis cookies 0-1, button cookies 2-11 and hat cookies 12-15. A second
                // hat repeats the same usages, so its elements differ by cookie alone.
                for (int h = 0; h < iHats; ++h)
                    for (const auto& d : dirs)
                    {
                        inputs.array.push_back(
                            Element(kHidElementInputMisc, 1, d.usage, uint32_t(pPad->reads.size()), 0, 1));
                        pPad->reads.push_back({SdlRead::kJoyHat, h, d.mask});
                    }
            }
        }
        if (!pPad->pJoystick)
        {
            // Listed without an interface, as a device that cannot be opened.
            delete pPad;
            pProps->Set("Elements", HidProperty::Array());
        }
        else
        {
            if (const char* pcSerial = SDL_JoystickGetSerial(pPad->pJoystick))
                pProps->Set("SerialNumber", HidProperty::Text(pcSerial));
            collection.Set("Elements", std::move(inputs));
            HidProperty elements = HidProperty::Array();
            elements.array.push_back(std::move(collection));
            pProps->Set("Elements", std::move(elements));
            // Owned by the map until Open takes it out.
            m_Pending[rService.handle] = pPad;
        }
        rService.pProperties = std::move(pProps);
        return true;
    }

private:
    bool m_bStarted = false;
    std::map<uintptr_t, SdlPad*> m_Pending;   // described, not yet handed to a record
};

HidSdlBackend& SdlBackend()
{
    static HidSdlBackend s_Backend;
    return s_Backend;
}
}  // namespace

HidBackend* hid_GetSdlBackend()
{
    return &SdlBackend();
}

int hid_ProcessSdlEvent(const SDL_Event* pEvent)
{
    if (!pEvent)
        return 0;
    HidSdlBackend& rBackend = SdlBackend();
    if (pEvent->type == SDL_CONTROLLERBUTTONDOWN || pEvent->type == SDL_JOYBUTTONDOWN)
    {
        // Marks are made only for this backend's own pads, after its first scan.
        if (rBackend.IsStarted() && hid_GetBackend() == &rBackend)
        {
            if (pEvent->type == SDL_CONTROLLERBUTTONDOWN)
                rBackend.NoteButtonDown(pEvent->cbutton.which, SdlRead::kPadButton, pEvent->cbutton.button);
            else
                rBackend.NoteButtonDown(pEvent->jbutton.which, SdlRead::kJoyButton, pEvent->jbutton.button);
        }
        // Not claimed even when a mark was made, so the caller can still handle the press.
        return 0;
    }
    if (pEvent->type != SDL_JOYDEVICEADDED && pEvent->type != SDL_JOYDEVICEREMOVED)
        return 0;
    // Nothing follows devices before the first scan, nor while another backend is in use.
    if (!rBackend.IsStarted() || hid_GetBackend() != &rBackend)
        return 1;
    // The which field changes meaning with the event: an added event carries the device index
    // Describe expects, a removed event the instance id used as the handle.
    if (pEvent->type == SDL_JOYDEVICEADDED)
    {
        HidService service;
        if (rBackend.Describe(pEvent->jdevice.which, service))
            hid_AddService(service);
    }
    else
        hid_ServiceTerminated(uintptr_t(pEvent->jdevice.which));
    return 1;
}
