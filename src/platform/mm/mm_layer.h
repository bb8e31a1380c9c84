// Controls of the multimedia part of the platform layer that the original
// did not have: the headless host's fake joysticks (platform/mm/joystick.h).
// The program's own code never needs these; scripts and tests do.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace win::layer {

// Plugs a fake joystick into a slot (0..15) of the headless host: its
// product's name, vendor and product ids, buttons and axes (2 or 3), and
// whether it has force feedback (the headless host's recording fake). It
// reads centred with no button down until moved.
void PlugFakeJoystick(UINT slot, const std::string& name, WORD vendorId, WORD productId, UINT buttons,
                      UINT axes = 2, bool forceFeedback = false);
// Sets the fake joystick's reading: positions 0..65535, bit n of buttons for
// button n + 1. Nothing happens when the slot is empty.
void MoveFakeJoystick(UINT slot, UINT x, UINT y, UINT z, UINT buttons);
void UnplugFakeJoystick(UINT slot);

}  // namespace win::layer

// ---- MIDI sequencer and its volume (platform/mm/mci.h, auxvolume.h) --------
namespace win::layer {

// The General MIDI SoundFont the sequencer loads: an empty path looks in the
// usual places (/usr/share/sounds/sf2, /usr/share/soundfonts); another path
// is used as it is (a missing or bad one means none). Takes effect at the
// next file opened.
void UseSoundFont(const std::string& hostPath);
// The SoundFont the usual places (or UseSoundFont) give, empty when none.
std::string SoundFontInUse();

// Called with every MCI command before it is carried out; a non-zero result
// fails the command with that code instead. Null: none.
using MciCommandHook = DWORD (*)(const char* command);
void SetMciCommandHook(MciCommandHook hook);

// Whether the synthesiser's volume device exists (auxGetNumDevs 1 or 0);
// either way its volume goes back to full.
void SetSynthVolumeDevice(bool present);

}  // namespace win::layer
