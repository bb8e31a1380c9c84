/*
 * Keeps the global linked list of sound devices and routes a call made with a sound id to the
 * device whose range holds that id. A device joins the list in its base constructor and leaves it
 * in its destructor, both under the list lock. The lookups by id go through FindDevice, which
 * holds the same lock for its search, while the operations on every device walk the list directly
 * without taking it. An id that no device serves ends in 0, null or no action.
 */
#include "sound/sound.h"

#include "base/lasterror.h"

namespace {
GSSoundDevice* deviceList = nullptr;
}  // namespace

// The lock is recursive because a thread that already holds it may call FindDevice, which locks it
// again.
std::recursive_mutex& SoundDeviceListLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;  // the timer thread may run at exit
    return *lock;
}

GSSoundDevice::GSSoundDevice(u32 baseId, u32 idCount) : base(baseId), count(idCount) {
    std::lock_guard<std::recursive_mutex> listed(SoundDeviceListLock());
    next = deviceList;
    deviceList = this;
}

GSSoundDevice::~GSSoundDevice() {
    std::lock_guard<std::recursive_mutex> listed(SoundDeviceListLock());
    // Walking the links rather than the devices lets the head and a middle entry be unlinked by
    // the same assignment. A device that is no longer listed matches nothing and leaves the list
    // as it is.
    for (GSSoundDevice** link = &deviceList; *link != nullptr; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

// These defaults let a device kind override just the operations it supports; the rest answer 0,
// which callers read as "not done".
i32 GSSoundDevice::Play(u32, u32, i32, i32, i32, i32) { return 0; }
i32 GSSoundDevice::Load(u32) { return 0; }
i32 GSSoundDevice::Unload(u32) { return 0; }
i32 GSSoundDevice::IsPlaying(u32) { return 0; }
i32 GSSoundDevice::Enable(i32) { return 0; }
i32 GSSoundDevice::Pause(i32) { return 0; }
i32 GSSoundDevice::SetVolume(u32, i32) { return 0; }
i32 GSSoundDevice::SetPan(u32, i32) { return 0; }
i32 GSSoundDevice::SetFrequency(u32, i32) { return 0; }
i32 GSSoundDevice::Query(i32) { return 0; }
const char* GSSoundDevice::GetName(u32) { return nullptr; }

GSSoundDevice* SoundDeviceList() { return deviceList; }

bool SoundRangeFree(u32 base, u32 count) {
    for (GSSoundDevice* d = deviceList; d != nullptr; d = d->next) {
        // The range includes base + count: base 1000 with count 999 tests ids 1000 and 1999.
        if (d->Serves(base) || d->Serves(base + count)) {
            SetLastErr(kSoundErrRangeTaken);
            return false;
        }
    }
    return true;
}

// The lock is released on return, so the pointer is good only until the device is closed.
GSSoundDevice* GSSound::FindDevice(u32 id) {
    std::lock_guard<std::recursive_mutex> listed(SoundDeviceListLock());
    for (GSSoundDevice* d = deviceList; d != nullptr; d = d->next)
        if (d->Serves(id)) return d;
    SetLastErr(kSoundErrNoDevice);
    return nullptr;
}

i32 GSSound::Play(u32 id, u32 priority, i32 flags, i32 pan, i32 volume, i32 frequency) {
    GSSoundDevice* d = FindDevice(id);
    return d != nullptr ? d->Play(id, priority, flags, pan, volume, frequency) : 0;
}

void GSSound::Stop(u32 id) {
    // This test comes before the lookup, which would treat the value as an ordinary id.
    if (id == kAllSoundDevices) {
        for (GSSoundDevice* d = deviceList; d != nullptr; d = d->next) d->Stop(d->base);
        return;
    }
    if (GSSoundDevice* d = FindDevice(id)) d->Stop(id);
}

i32 GSSound::IsPlaying(u32 id) {
    GSSoundDevice* d = FindDevice(id);
    return d != nullptr ? d->IsPlaying(id) : 0;
}

void GSSound::UpdateAll() {
    for (GSSoundDevice* d = deviceList; d != nullptr; d = d->next) d->Update();
}

i32 GSSound::Load(u32 id) {
    GSSoundDevice* d = FindDevice(id);
    return d != nullptr ? d->Load(id) : 0;
}

i32 GSSound::Unload(u32 id) {
    if (id == kAllSoundDevices) {
        for (GSSoundDevice* d = deviceList; d != nullptr; d = d->next) d->Unload(d->base);
        return 1;
    }
    GSSoundDevice* d = FindDevice(id);
    return d != nullptr ? d->Unload(id) : 0;
}

i32 GSSound::Enable(u32 id, i32 value) {
    if (id == kAllSoundDevices) {
        for (GSSoundDevice* d = deviceList; d != nullptr; d = d->next) d->Enable(value);
        return 0;
    }
    // The id merely selects the device here; the switch applies to the whole device.
    GSSoundDevice* d = FindDevice(id);
    return d != nullptr ? d->Enable(value) : 0;
}

i32 GSSound::SetVolume(u32 id, i32 volume) {
    GSSoundDevice* d = FindDevice(id);
    return d != nullptr ? d->SetVolume(id, volume) : 0;
}

i32 GSSound::Pause(u32 id, i32 value) {
    if (id == kAllSoundDevices) {
        for (GSSoundDevice* d = deviceList; d != nullptr; d = d->next) d->Pause(value);
        return 0;
    }
    GSSoundDevice* d = FindDevice(id);
    return d != nullptr ? d->Pause(value) : 0;
}

const char* GSSound::GetName(u32 id) {
    GSSoundDevice* d = FindDevice(id);
    return d != nullptr ? d->GetName(id) : nullptr;
}

void GSSound::Notify(u32 id, i32 value) {
    if (GSSoundDevice* d = FindDevice(id)) d->Notify(value);
}

void CloseSoundDevices() {
    for (GSSoundDevice* d = deviceList; d != nullptr;) {
        GSSoundDevice* next = d->next;
        d->Close();
        d = next;
    }
    // A device whose Close does not delete it is unlinked all the same.
    while (deviceList != nullptr) {
        GSSoundDevice* d = deviceList;
        deviceList = d->next;
        // Clearing the link detaches the device fully; if it is destroyed later, its destructor
        // finds no entry to remove.
        d->next = nullptr;
    }
}
