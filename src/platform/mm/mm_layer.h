// Controls of the multimedia part of the platform layer that the original
// did not have: the headless host's fake joysticks (platform/mm/joystick.h).
// The program's own code never needs these; scripts and tests do.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace win::layer {

// Plugs a fake joystick into a slot (0..15) of the headless host: its
// product's name, vendor and product ids, buttons and axes (2 or 3). It reads
// centred with no button down until moved.
void PlugFakeJoystick(UINT slot, const std::string& name, WORD vendorId, WORD productId, UINT buttons,
                      UINT axes = 2);
// Sets the fake joystick's reading: positions 0..65535, bit n of buttons for
// button n + 1. Nothing happens when the slot is empty.
void MoveFakeJoystick(UINT slot, UINT x, UINT y, UINT z, UINT buttons);
void UnplugFakeJoystick(UINT slot);

}  // namespace win::layer
