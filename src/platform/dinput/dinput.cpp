// DirectInput force feedback over the host's haptic calls: the DirectInput
// object, one device object per joystick slot it was made for, and effects
// that keep their parameters here and, while downloaded, an effect of the
// host's device. All calls come from the program's one window thread.
#include "platform/dinput/dinput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dinput/forcefile.h"
#include "platform/host/host.h"

namespace win {

// Turns DirectInput calls into haptic calls on numbered joystick slots. Enumeration packs a slot
// into an instance GUID, CreateDevice unpacks it, and the device and its effects pass that slot to
// the host. A device needs a data format, and exclusive access if effects are to play, before
// Acquire opens the host's haptics; then effects can be downloaded, updated and started. An effect
// holds a reference on its device, while the device only lists its effects so that it can unload
// them on Unacquire or reset. Parameters outlive an unload, so an effect can be downloaded again.
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), 16, 1, 80, 0, nullptr};

namespace {

// Bounds both the enumeration and the GUID check, so every slot that EnumDevices can report is one
// that GuidSlot accepts.
constexpr std::uint32_t kSlots = 16;
// GetParameters returns this when the caller's arrays are too small, after writing the needed size
// into the record, so the caller can enlarge them and ask again.
constexpr HRESULT DIERR_MOREDATA = static_cast<HRESULT>(0x800700EAu);

// Instance GUIDs of the slots: this base with the slot in the last byte.
constexpr GUID kInstanceBase = {0x4B565A10, 0x6D21, 0x4F0E, {0x9A, 0x3C, 0x4A, 0x4F, 0x59, 0x00, 0x00, 0x00}};

// Slot 3 gives the base GUID with 03 as its last byte; GuidSlot reverses this, so the two must
// change together.
GUID SlotGuid(std::uint32_t slot) {
    GUID guid = kInstanceBase;
    guid.Data4[7] = static_cast<BYTE>(slot);
    return guid;
}

// Clears the last byte and compares the rest with the base, then takes that byte as the slot. A
// last byte of 16 or more is refused, and the output is written only on success.
bool GuidSlot(REFGUID guid, std::uint32_t* slot) {
    GUID base = guid;
    base.Data4[7] = 0;
    if (!(base == kInstanceBase) || guid.Data4[7] >= kSlots) return false;
    *slot = guid.Data4[7];
    return true;
}

bool JoystickAt(std::uint32_t slot, host::JoystickInfo* info) { return host::Current().Joystick(slot, info); }

// Builds the whole record in a zeroed local and then overwrites the caller's, size field included.
// That is why EnumDevices can pass an uninitialised record, while GetDeviceInfo checks the
// caller's size beforehand.
void FillInstance(std::uint32_t slot, const host::JoystickInfo& info, DIDEVICEINSTANCEA* out) {
    DIDEVICEINSTANCEA made{};
    made.dwSize = sizeof made;
    made.guidInstance = SlotGuid(slot);
    // The product goes in the high half and the manufacturer in the low half: product 0x1234 of
    // manufacturer 0x045E gives 0x1234045E. The fixed tail spells PIDVID.
    made.guidProduct = GUID{static_cast<DWORD>(info.productId) << 16 | info.manufacturerId, 0, 0,
                            {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
    // Type in the low byte, subtype in the next: 4 | 2 << 8 is 0x0204, from which
    // GET_DIDEVICE_TYPE gets 4 back.
    made.dwDevType = DIDEVTYPE_JOYSTICK | DIDEVTYPEJOYSTICK_TRADITIONAL << 8;
    // The name is passed as an argument and not as the format, so a percent sign in it is
    // harmless; a name longer than 259 characters is cut and still terminated.
    std::snprintf(made.tszInstanceName, sizeof made.tszInstanceName, "%s", info.name.c_str());
    std::snprintf(made.tszProductName, sizeof made.tszProductName, "%s", info.name.c_str());
    // Stays all zero for a joystick without force feedback.
    if (info.forceFeedback) made.guidFFDriver = made.guidProduct;
    *out = made;
}

class Device;

// An effect's parameters as this layer keeps them.
struct Params {
    // In microseconds, while the host takes milliseconds; ToHost converts.
    DWORD duration = DI_INFINITE;
    // This and the two trigger fields are kept for GetParameters to return; ToHost reads none of
    // them.
    DWORD samplePeriod = 0;
    DWORD gain = DI_FFNOMINALMAX;
    DWORD triggerButton = DIEB_NOTRIGGER;
    DWORD triggerRepeat = 0;
    DWORD axisFlags = 0;            // DIEFF_OBJECTOFFSETS or DIEFF_OBJECTIDS
    DWORD directionFlags = 0;       // DIEFF_CARTESIAN, DIEFF_POLAR or DIEFF_SPHERICAL
    // Empty until DIEP_AXES is first set, and ToHost refuses an effect without axes. The order
    // matters: conditions and directions are matched to axes by position.
    std::vector<DWORD> axes;        // 1 or 2 of DIJOFS_X, DIJOFS_Y
    std::vector<LONG> directions;   // one per axis
    std::vector<BYTE> typeSpecific;
    host::HapticEffect fileEffect;  // a force-file effect: what its file describes
};

class Effect final : public IDirectInputEffect {
public:
    Effect(Device* device, const GUID& type);

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // A successful query adds a reference that the caller must release; any other interface id
        // sets the output to null.
        if (iid == IID_IUnknown || iid == IID_IDirectInputEffect) {
            *object = static_cast<IDirectInputEffect*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT GetEffectGuid(GUID* type) override {
        if (!type) return DIERR_INVALIDPARAM;
        *type = type_;
        return DI_OK;
    }
    HRESULT GetParameters(DIEFFECT* effect, DWORD flags) override;
    HRESULT SetParameters(LPCDIEFFECT effect, DWORD flags) override;
    HRESULT Start(DWORD iterations, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT GetEffectStatus(DWORD* status) override;
    HRESULT Download() override;
    HRESULT Unload() override;

    // The host's form of the parameters; false when they are incomplete.
    bool ToHost(const Params& params, host::HapticEffect* out) const;
    bool Downloaded() const { return hostId_ >= 0; }
    void MarkStopped() { playing_ = false; }

private:
    // Counted: the constructor takes a reference and the last Release gives it back, so the device
    // outlives its effects.
    Device* device_;
    GUID type_;
    // Starts at one, the reference that CreateEffect hands to the caller or releases itself on
    // failure.
    ULONG refs_ = 1;
    Params params_;
    // The host's id while downloaded, otherwise -1. Ids of zero and up are valid, so zero must not
    // be read as "none".
    int hostId_ = -1;
    // Set by Start; cleared by Stop, by Unload and, through MarkStopped, when the device stops
    // everything at once.
    bool playing_ = false;
};

class Device final : public IDirectInputDevice2A {
public:
    explicit Device(std::uint32_t slot) : slot_(slot) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        // The device interfaces form one inheritance chain, so one pointer serves all three ids.
        // CreateDevice hands out the base interface; a caller queries for IID_IDirectInputDevice2A
        // to reach the effect calls.
        if (iid == IID_IUnknown || iid == IID_IDirectInputDeviceA || iid == IID_IDirectInputDevice2A) {
            *object = static_cast<IDirectInputDevice2A*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is copied first because refs_ no longer exists after the delete.
        const ULONG left = --refs_;
        if (left == 0) {
            // Closes the host's haptics if they are still open. No effect can be left in the list
            // here, since each one holds a reference on the device.
            Unacquire();
            delete this;
        }
        return left;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        // Only the structure's size is checked. The format's contents are not kept; what matters
        // later is that a format was set, which Acquire requires.
        if (!format || format->dwSize != sizeof(DIDATAFORMAT)) return DIERR_INVALIDPARAM;
        if (acquired_) return DIERR_ACQUIRED;
        formatSet_ = true;
        return DI_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        const DWORD access = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        const DWORD focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        // Exactly one flag of each pair must be given: 1 | 8 (exclusive, background) passes, while
        // 1 | 2 | 8 leaves access at 3 and is refused.
        if ((access != DISCL_EXCLUSIVE && access != DISCL_NONEXCLUSIVE) ||
            (focus != DISCL_FOREGROUND && focus != DISCL_BACKGROUND))
            return DIERR_INVALIDPARAM;
        // Acquire uses the access mode to decide whether to open the haptics, so it may not change
        // until Unacquire.
        if (acquired_) return DIERR_ACQUIRED;
        exclusive_ = access == DISCL_EXCLUSIVE;
        return DI_OK;
    }
    HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override {
        if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
        // Properties are small numbers in pointer form, so the pointer itself is compared and must
        // never be dereferenced.
        if (property != DIPROP_AUTOCENTER) return DIERR_UNSUPPORTED;
        // The size check must come before the cast below: it is what tells that the header is the
        // start of a DIPROPDWORD.
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE || header->dwObj != 0)
            return DIERR_INVALIDPARAM;
        const DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (value != DIPROPAUTOCENTER_OFF && value != DIPROPAUTOCENTER_ON) return DIERR_INVALIDPARAM;
        // The setting reaches the host only as an argument of OpenHaptic, so it has to be chosen
        // before Acquire.
        if (acquired_) return DIERR_ACQUIRED;
        autoCenter_ = value == DIPROPAUTOCENTER_ON;
        return DI_OK;
    }
    HRESULT GetProperty(DIPROPID property, DIPROPHEADER* header) override {
        if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
        if (property != DIPROP_AUTOCENTER) return DIERR_UNSUPPORTED;
        if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData = autoCenter_ ? DIPROPAUTOCENTER_ON : DIPROPAUTOCENTER_OFF;
        return DI_OK;
    }
    HRESULT Acquire() override {
        if (!formatSet_) return DIERR_INVALIDPARAM;
        // Acquiring twice succeeds without opening the host again. Acquisitions are not counted,
        // so one Unacquire ends them.
        if (acquired_) return S_FALSE;
        host::JoystickInfo info;
        if (!JoystickAt(slot_, &info)) return DIERR_INPUTLOST;
        // Without exclusive access or force feedback the device is still acquired, but CanPlay
        // stays false and effects are not downloaded.
        if (exclusive_ && info.forceFeedback) {
            // A failure here returns before acquired_ is set, so the device stays unacquired and
            // the caller can try again.
            if (!host::Current().OpenHaptic(slot_, autoCenter_)) return DIERR_INPUTLOST;
            hapticOpen_ = true;
        }
        acquired_ = true;
        return DI_OK;
    }
    HRESULT Unacquire() override {
        if (!acquired_) return DI_NOEFFECT;
        // Effects must be destroyed on the host before the haptics are closed below. They keep
        // their parameters and can be downloaded again after the next Acquire.
        for (Effect* effect : std::vector<Effect*>(effects_)) effect->Unload();
        if (hapticOpen_) host::Current().CloseHaptic(slot_);
        hapticOpen_ = false;
        acquired_ = false;
        return DI_OK;
    }
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) override {
        if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
        host::JoystickInfo info;
        if (!JoystickAt(slot_, &info)) return DIERR_INPUTLOST;
        FillInstance(slot_, info, instance);
        return DI_OK;
    }

    HRESULT CreateEffect(REFGUID type, LPCDIEFFECT params, LPDIRECTINPUTEFFECT* made, IUnknown* outer) override {
        if (!made) return DIERR_INVALIDPARAM;
        *made = nullptr;
        if (outer) return DIERR_NOAGGREGATION;
        if (!(type == GUID_Spring) && !(type == GUID_ConstantForce) && !(type == kDriverForceFileEffect))
            return DIERR_DEVICENOTREG;
        // The constructor adds the effect to this device's list and takes a reference on the
        // device, so from here on a failure must be undone through Release and not by a plain
        // delete.
        auto* effect = new Effect(this, type);
        // Without parameters the effect is still created. It cannot be downloaded until
        // SetParameters has given it axes and a type-specific block.
        HRESULT result = DI_DOWNLOADSKIPPED;
        if (params) {
            result = effect->SetParameters(params, DIEP_ALLPARAMS);
            // The success code tells the caller whether the effect reached the device or is only
            // kept here.
            if (SUCCEEDED(result)) result = CanPlay() ? DI_OK : DI_DOWNLOADSKIPPED;
        }
        if (FAILED(result)) {
            effect->Release();
            return result;
        }
        *made = effect;
        return result;
    }
    HRESULT EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK callback, void* ref,
                                     DWORD flags) override {
        if (!callback || flags != 0) return DIERR_INVALIDPARAM;
        // Walks a copy because the callback may release effects, which erases them from effects_.
        for (Effect* effect : std::vector<Effect*>(effects_)) {
            // An effect released by an earlier callback is still in the copy but already deleted.
            // Its pointer is only compared here, never followed, and then skipped.
            if (std::find(effects_.begin(), effects_.end(), effect) == effects_.end()) continue;
            if (callback(effect, ref) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
    HRESULT SendForceFeedbackCommand(DWORD command) override {
        // Takes one command per call: a combination such as DISFFC_RESET | DISFFC_STOPALL (3)
        // matches no case and is refused.
        switch (command) {
            case DISFFC_RESET:
            case DISFFC_STOPALL:
            case DISFFC_PAUSE:
            case DISFFC_CONTINUE:
            case DISFFC_SETACTUATORSON:
            case DISFFC_SETACTUATORSOFF: break;
            default: return DIERR_INVALIDPARAM;
        }
        if (!CanPlay()) return DIERR_NOTEXCLUSIVEACQUIRED;
        if (command == DISFFC_STOPALL || command == DISFFC_RESET) {
            if (!host::Current().StopAllHapticEffects(slot_)) return DIERR_INPUTLOST;
            // The host has already stopped them all in one call, so only the flags need to follow.
            for (Effect* effect : effects_) effect->MarkStopped();
            // A reset also removes the effects from the host. The effect objects and their
            // parameters remain.
            if (command == DISFFC_RESET)
                for (Effect* effect : std::vector<Effect*>(effects_)) effect->Unload();
        }
        return DI_OK;
    }
    HRESULT Poll() override { return DI_NOEFFECT; }

    // Acquired exclusively with the host's force feedback open.
    bool CanPlay() const { return acquired_ && hapticOpen_; }
    std::uint32_t Slot() const { return slot_; }
    void Add(Effect* effect) { effects_.push_back(effect); }
    void Remove(Effect* effect) { effects_.erase(std::remove(effects_.begin(), effects_.end(), effect), effects_.end()); }
    // Walks the list directly because Stop never changes it. Results are ignored, so one effect
    // that fails to stop does not keep the others running.
    void StopOthers(const Effect* keep) {
        for (Effect* effect : effects_)
            if (effect != keep && effect->Downloaded()) effect->Stop();
    }

private:
    // Private, so that a device can only be destroyed through Release.
    ~Device() = default;
    std::uint32_t slot_;
    ULONG refs_ = 1;
    bool formatSet_ = false;
    bool exclusive_ = false;
    bool autoCenter_ = true;
    bool acquired_ = false;
    bool hapticOpen_ = false;
    // Not owned: each effect adds itself when constructed and removes itself in its last Release.
    std::vector<Effect*> effects_;
};

Effect::Effect(Device* device, const GUID& type) : device_(device), type_(type) {
    device_->AddRef();
    device_->Add(this);
}

ULONG Effect::Release() {
    const ULONG left = --refs_;
    if (left == 0) {
        // The order matters. Unload and Remove need the device, and the device's Release may
        // destroy it if this was the last reference.
        Unload();
        device_->Remove(this);
        device_->Release();
        delete this;
    }
    return left;
}

// Fills a local and copies it out at the end, so the output is untouched when the parameters are
// incomplete. It relies on SetParameters having checked block sizes, axes and gain.
bool Effect::ToHost(const Params& params, host::HapticEffect* out) const {
    if (params.axes.empty() || params.typeSpecific.empty()) return false;
    host::HapticEffect made;
    // Microseconds to whole milliseconds, the rest dropped: 1,500,900 becomes 1500. Infinite has
    // its own host value and must not be divided.
    made.durationMs = params.duration == DI_INFINITE ? host::kHapticInfinite : params.duration / 1000;
    // Applies the gain in ten-thousandths: -7500 at gain 5000 gives -3750. The product is taken in
    // 64 bits because a large LONG times the gain would not fit in 32.
    const auto scale = [&](LONG value) { return static_cast<int>(static_cast<long long>(value) * params.gain / 10000); };
    if (type_ == GUID_Spring) {
        made.kind = host::HapticEffect::Kind::Spring;
        // One condition for every axis, or one per axis in the axes' order.
        const std::size_t count = params.typeSpecific.size() / sizeof(DICONDITION);
        for (std::size_t i = 0; i < params.axes.size(); ++i) {
            DICONDITION c;
            // A single condition is read for every axis; otherwise the i-th belongs to the i-th
            // axis. SetParameters guarantees that the block is long enough for this.
            std::memcpy(&c, params.typeSpecific.data() + (count == 1 ? 0 : i) * sizeof c, sizeof c);
            // The host's array is fixed as x then y, whatever order the caller used: for axes
            // {DIJOFS_Y, DIJOFS_X} the first condition goes to entry 1.
            host::HapticCondition& axis = made.axes[params.axes[i] == DIJOFS_X ? 0 : 1];
            axis.offset = c.lOffset;
            axis.positiveCoefficient = scale(c.lPositiveCoefficient);
            axis.negativeCoefficient = scale(c.lNegativeCoefficient);
            // The limit is applied while the value is unsigned, so 0xFFFFFFFF becomes 10000 and
            // not -1. Saturation, offset and dead band are not scaled by the gain.
            axis.positiveSaturation = static_cast<int>(std::min<DWORD>(c.dwPositiveSaturation, 10000));
            axis.negativeSaturation = static_cast<int>(std::min<DWORD>(c.dwNegativeSaturation, 10000));
            axis.deadBand = c.lDeadBand;
        }
        // An axis the effect does not name gets an all-zero condition, so the spring does not act
        // along it, whatever a new HapticEffect starts with.
        for (int axis = 0; axis < 2; ++axis) {
            const DWORD offset = axis == 0 ? DIJOFS_X : DIJOFS_Y;
            if (std::find(params.axes.begin(), params.axes.end(), offset) == params.axes.end())
                made.axes[axis] = host::HapticCondition{0, 0, 0, 0, 0, 0};
        }
    } else if (type_ == kDriverForceFileEffect) {
        // Replaces everything set so far, the duration included, so an infinite duration has to be
        // put back on the next line. Any finite duration gives way to the file's.
        made = params.fileEffect;
        if (params.duration == DI_INFINITE) made.durationMs = host::kHapticInfinite;
        made.magnitude = scale(made.magnitude);
        made.endMagnitude = scale(made.endMagnitude);
        made.offset = scale(made.offset);
        // Adds the caller's angle to the file's and wraps it to 0..35999: 30000 + 9000 gives 3000.
        // The second addition and remainder handle negative sums: 1000 - 3000 gives 34000.
        if (params.directionFlags == DIEFF_POLAR && !params.directions.empty())
            made.direction = static_cast<int>(((made.direction + params.directions[0]) % 36000 + 36000) % 36000);
    } else {
        made.kind = host::HapticEffect::Kind::Constant;
        DICONSTANTFORCE c;
        // Copied out because the block is kept as plain bytes; SetParameters has made sure it has
        // exactly this size.
        std::memcpy(&c, params.typeSpecific.data(), sizeof c);
        made.magnitude = scale(c.lMagnitude);
        if (params.directionFlags == DIEFF_CARTESIAN) {
            // The direction the force comes from, as an angle clockwise from north (-y).
            double x = 0, y = 0;
            for (std::size_t i = 0; i < params.axes.size() && i < params.directions.size(); ++i)
                (params.axes[i] == DIJOFS_X ? x : y) = params.directions[i];
            // Swapped arguments and the negated y put zero at north and count clockwise: (0, -1)
            // gives 0 degrees, (1, 0) gives 90 and (-1, 0) gives -90, which becomes 270 below.
            const double degrees = std::atan2(x, -y) * 180.0 / 3.14159265358979323846;
            // In hundredths of a degree. The remainder catches angles that round up to a full
            // turn: 359.996 degrees rounds to 36000 and becomes 0.
            made.direction = static_cast<int>(std::lround((degrees < 0 ? degrees + 360.0 : degrees) * 100.0)) % 36000;
        } else {
            made.direction = params.directions.empty() ? 0 : static_cast<int>(params.directions[0]);
        }
    }
    *out = made;
    return true;
}

// Fields are written in order, so those before a DIERR_MOREDATA return are already filled in. A
// caller that retries with larger arrays gets them again.
HRESULT Effect::GetParameters(DIEFFECT* effect, DWORD flags) {
    if (!effect || effect->dwSize != sizeof(DIEFFECT)) return DIERR_INVALIDPARAM;
    if (flags & DIEP_DURATION) effect->dwDuration = params_.duration;
    if (flags & DIEP_SAMPLEPERIOD) effect->dwSamplePeriod = params_.samplePeriod;
    if (flags & DIEP_GAIN) effect->dwGain = params_.gain;
    if (flags & DIEP_TRIGGERBUTTON) effect->dwTriggerButton = params_.triggerButton;
    if (flags & DIEP_TRIGGERREPEATINTERVAL) effect->dwTriggerRepeatInterval = params_.triggerRepeat;
    if (flags & (DIEP_AXES | DIEP_DIRECTION)) {
        const DWORD count = static_cast<DWORD>(params_.axes.size());
        // Checked for directions as well as axes, since both arrays are sized by cAxes.
        if (effect->cAxes < count) {
            effect->cAxes = count;
            return DIERR_MOREDATA;
        }
        effect->cAxes = count;
        if ((flags & DIEP_AXES) && effect->rgdwAxes) std::copy(params_.axes.begin(), params_.axes.end(), effect->rgdwAxes);
        if (flags & DIEP_DIRECTION) {
            // 0x70 covers the three coordinate flags. They are replaced by the stored one, and the
            // caller's other flags stay.
            effect->dwFlags = (effect->dwFlags & ~DWORD{0x70}) | params_.directionFlags;
            if (effect->rglDirection) {
                // Zeroes first, because the directions may never have been set while the axes
                // were.
                std::fill(effect->rglDirection, effect->rglDirection + count, 0);
                std::copy(params_.directions.begin(), params_.directions.end(), effect->rglDirection);
            }
        }
    }
    // No envelope is kept, so the caller is told there is none.
    if (flags & DIEP_ENVELOPE) effect->lpEnvelope = nullptr;
    if (flags & DIEP_TYPESPECIFICPARAMS) {
        const DWORD needed = static_cast<DWORD>(params_.typeSpecific.size());
        if (effect->cbTypeSpecificParams < needed || (needed > 0 && !effect->lpvTypeSpecificParams)) {
            effect->cbTypeSpecificParams = needed;
            return DIERR_MOREDATA;
        }
        effect->cbTypeSpecificParams = needed;
        if (needed > 0) std::memcpy(effect->lpvTypeSpecificParams, params_.typeSpecific.data(), needed);
    }
    return DI_OK;
}

// Changes are made to a copy and checked there, so a refused call leaves the old parameters whole.
// Once the copy is stored, a failure to download, update or start no longer undoes it.
HRESULT Effect::SetParameters(LPCDIEFFECT effect, DWORD flags) {
    if (!effect || effect->dwSize != sizeof(DIEFFECT)) return DIERR_INVALIDPARAM;
    Params next = params_;
    if (flags & DIEP_DURATION) next.duration = effect->dwDuration;
    if (flags & DIEP_SAMPLEPERIOD) next.samplePeriod = effect->dwSamplePeriod;
    if (flags & DIEP_GAIN) {
        if (effect->dwGain > DI_FFNOMINALMAX) return DIERR_INVALIDPARAM;
        next.gain = effect->dwGain;
    }
    if (flags & DIEP_TRIGGERBUTTON) next.triggerButton = effect->dwTriggerButton;
    if (flags & DIEP_TRIGGERREPEATINTERVAL) next.triggerRepeat = effect->dwTriggerRepeatInterval;
    // Axes come before directions and the type-specific block because both are checked against the
    // new axis list.
    if (flags & DIEP_AXES) {
        const DWORD axisFlags = effect->dwFlags & (DIEFF_OBJECTIDS | DIEFF_OBJECTOFFSETS);
        // Only the x and y axes by their offsets in the joystick format.
        if (axisFlags != DIEFF_OBJECTOFFSETS || effect->cAxes < 1 || effect->cAxes > 2 || !effect->rgdwAxes)
            return DIERR_INVALIDPARAM;
        next.axes.assign(effect->rgdwAxes, effect->rgdwAxes + effect->cAxes);
        for (DWORD axis : next.axes)
            if (axis != DIJOFS_X && axis != DIJOFS_Y) return DIERR_INVALIDPARAM;
        // The same axis twice would make two conditions or directions compete for one host entry.
        if (next.axes.size() == 2 && next.axes[0] == next.axes[1]) return DIERR_INVALIDPARAM;
        next.axisFlags = axisFlags;
    }
    if (flags & DIEP_DIRECTION) {
        const DWORD directionFlags = effect->dwFlags & (DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL);
        if (directionFlags != DIEFF_CARTESIAN && directionFlags != DIEFF_POLAR && directionFlags != DIEFF_SPHERICAL)
            return DIERR_INVALIDPARAM;
        // cAxes also gives the number of directions, so it must equal the axis count, whether the
        // axes were set in this call or earlier.
        if (effect->cAxes != next.axes.size() || (effect->cAxes > 0 && !effect->rglDirection))
            return DIERR_INVALIDPARAM;
        next.directionFlags = directionFlags;
        next.directions.assign(effect->rglDirection, effect->rglDirection + effect->cAxes);
    }
    if (flags & DIEP_TYPESPECIFICPARAMS) {
        const DWORD size = effect->cbTypeSpecificParams;
        const bool spring = type_ == GUID_Spring;
        const bool file = type_ == kDriverForceFileEffect;
        // A spring takes one condition for all axes or one for each: with two axes, 24 or 48
        // bytes.
        const bool sizeOk = spring ? size == sizeof(DICONDITION) || size == next.axes.size() * sizeof(DICONDITION)
                            : file ? size == sizeof(ForceFileParams)
                                   : size == sizeof(DICONSTANTFORCE);
        if (!sizeOk || !effect->lpvTypeSpecificParams) return DIERR_INVALIDPARAM;
        const BYTE* bytes = static_cast<const BYTE*>(effect->lpvTypeSpecificParams);
        if (file) {
            ForceFileParams block;
            std::memcpy(&block, bytes, sizeof block);
            if (block.dwSize != sizeof block || block.fileName == nullptr) return DIERR_INVALIDPARAM;
            // Lets the caller tell a file that was not found from one that could not be used.
            bool missing = false;
            // The file is read now and its effect kept, so later downloads and updates do not read
            // it again.
            if (!ReadForceFile(block.fileName, &next.fileEffect, &missing))
                return missing ? DIERR_NOTFOUND : DIERR_INVALIDPARAM;
        }
        next.typeSpecific.assign(bytes, bytes + size);
    }
    // A spring with a condition per axis must still match its axes.
    if (type_ == GUID_Spring && next.typeSpecific.size() > sizeof(DICONDITION) &&
        next.typeSpecific.size() != next.axes.size() * sizeof(DICONDITION))
        return DIERR_INVALIDPARAM;
    params_ = next;

    // Returns before the start below, so DIEP_START does nothing together with this flag or on a
    // device that cannot play.
    if (flags & DIEP_NODOWNLOAD) return DI_DOWNLOADSKIPPED;
    if (!device_->CanPlay()) return DI_DOWNLOADSKIPPED;
    if (!Downloaded()) {
        const HRESULT result = Download();
        if (FAILED(result)) return result;
    } else {
        host::HapticEffect made;
        if (!ToHost(params_, &made)) return DIERR_INCOMPLETEEFFECT;
        // Updates the host's effect under its existing id, so it does not have to be created
        // again.
        if (!host::Current().UpdateHapticEffect(device_->Slot(), hostId_, made)) return DIERR_INPUTLOST;
    }
    if (flags & DIEP_START) return Start(1, 0);
    return DI_OK;
}

// Downloading twice is harmless: the second call finds the id and returns. On failure the id stays
// -1.
HRESULT Effect::Download() {
    if (!device_->CanPlay()) return DIERR_NOTEXCLUSIVEACQUIRED;
    if (Downloaded()) return DI_OK;
    host::HapticEffect made;
    if (!ToHost(params_, &made)) return DIERR_INCOMPLETEEFFECT;
    const int id = host::Current().CreateHapticEffect(device_->Slot(), made);
    if (id < 0) return DIERR_DEVICEFULL;
    hostId_ = id;
    return DI_OK;
}

// Does nothing on the host when the effect is not downloaded, so Release, Unacquire and a reset
// can call it in any state.
HRESULT Effect::Unload() {
    if (Downloaded()) host::Current().DestroyHapticEffect(device_->Slot(), hostId_);
    hostId_ = -1;
    playing_ = false;
    return DI_OK;
}

HRESULT Effect::Start(DWORD iterations, DWORD flags) {
    // Unknown flags and zero iterations are refused before anything is downloaded or stopped.
    if ((flags & ~(DIES_SOLO | DIES_NODOWNLOAD)) != 0 || iterations == 0) return DIERR_INVALIDPARAM;
    if (!Downloaded()) {
        if (flags & DIES_NODOWNLOAD) return DIERR_NOTDOWNLOADED;
        const HRESULT result = Download();
        if (FAILED(result)) return result;
    }
    // Comes after the download, so a failed download does not silence the other effects.
    if (flags & DIES_SOLO) device_->StopOthers(this);
    const std::uint32_t times = iterations == DI_INFINITE ? host::kHapticInfinite : iterations;
    if (!host::Current().StartHapticEffect(device_->Slot(), hostId_, times)) return DIERR_INPUTLOST;
    playing_ = true;
    return DI_OK;
}

HRESULT Effect::Stop() {
    if (!Downloaded()) return DIERR_NOTDOWNLOADED;
    if (!host::Current().StopHapticEffect(device_->Slot(), hostId_)) return DIERR_INPUTLOST;
    playing_ = false;
    return DI_OK;
}

HRESULT Effect::GetEffectStatus(DWORD* status) {
    if (!status) return DIERR_INVALIDPARAM;
    if (!Downloaded()) return DIERR_NOTDOWNLOADED;
    *status = playing_ ? DIEGES_PLAYING : 0;
    return DI_OK;
}

class DirectInput final : public IDirectInputA {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDirectInputA) {
            *object = static_cast<IDirectInputA*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // Devices hold no reference to this object, so it can go while they stay in use.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Initialize(HINSTANCE, DWORD version) override {
        // The version is checked before the state, so a bad version gives its own error even on an
        // initialised object.
        if (version < 0x0300) return DIERR_OLDDIRECTINPUTVERSION;
        if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
        if (initialised_) return DIERR_ALREADYINITIALIZED;
        initialised_ = true;
        return DI_OK;
    }
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD flags) override {
        if (!initialised_) return DIERR_NOTINITIALIZED;
        if (!callback || (flags & ~(DIEDFL_ATTACHEDONLY | DIEDFL_FORCEFEEDBACK)) != 0) return DIERR_INVALIDPARAM;
        // Only the low byte counts, so a type that carries a subtype, such as 0x0204, still
        // matches. Other types succeed without a callback.
        if (devType != 0 && GET_DIDEVICE_TYPE(devType) != DIDEVTYPE_JOYSTICK) return DI_OK;
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            host::JoystickInfo info;
            // An empty slot is skipped and does not end the search, so joysticks in later slots
            // are still found. Only filled slots are reported, with or without
            // DIEDFL_ATTACHEDONLY.
            if (!JoystickAt(slot, &info)) continue;
            if ((flags & DIEDFL_FORCEFEEDBACK) && !info.forceFeedback) continue;
            DIDEVICEINSTANCEA instance;
            FillInstance(slot, info, &instance);
            if (callback(&instance, ref) == DIENUM_STOP) break;
        }
        return DI_OK;
    }
    HRESULT CreateDevice(REFGUID instance, LPDIRECTINPUTDEVICEA* device, IUnknown* outer) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (!initialised_) return DIERR_NOTINITIALIZED;
        if (outer) return DIERR_NOAGGREGATION;
        std::uint32_t slot = 0;
        // The GUID may come from an earlier enumeration, so the slot is looked up again. Only its
        // presence matters here, hence no record for the details.
        if (!GuidSlot(instance, &slot) || !JoystickAt(slot, nullptr)) return DIERR_DEVICENOTREG;
        *device = new Device(slot);
        return DI_OK;
    }

private:
    ~DirectInput() = default;
    ULONG refs_ = 1;
    bool initialised_ = false;
};

}  // namespace

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* object, IUnknown* outer) {
    if (!object) return DIERR_INVALIDPARAM;
    *object = nullptr;
    if (outer) return DIERR_NOAGGREGATION;
    auto* made = new DirectInput;
    const HRESULT result = made->Initialize(instance, version);
    if (FAILED(result)) {
        // Drops the only reference and so deletes the object; the caller's pointer stays null.
        made->Release();
        return result;
    }
    *object = made;
    return DI_OK;
}

HRESULT DirectInputCoCreate(REFGUID classId, IUnknown* outer, DWORD, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(classId == CLSID_DirectInput)) return DIERR_DEVICENOTREG;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* made = new DirectInput;
    // On success the count goes from 1 to 2 and the Release below leaves the caller's one. For an
    // unknown interface it stays at 1 and the same Release deletes the object.
    const HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

}  // namespace win
