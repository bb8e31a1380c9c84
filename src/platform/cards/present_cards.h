// The machine as the program meets it on Linux: the Direct3D and Glide
// stand-ins stand for a present card, so that every display device the game
// knows is offered.
#pragma once

namespace win::layer {

// Applies the stand-ins' default scenarios: one Glide board, and one Direct3D
// driver with a hardware device. The Direct3D driver keeps what DirectDraw's
// primary driver reported before (capabilities, pixel layout, the host's
// modes), with the 3D bit added; the host's display modes and current mode
// stay as they were. Neither stand-in records the calls it is given.
void ApplyPresentCards();

}  // namespace win::layer
