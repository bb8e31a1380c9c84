// What the network screens keep for the run: the multiplayer set-up screens'
// choices and lists, and the chat window's forms.
#pragma once

#include "net/chatscreen.h"
#include "net/mpscreens.h"

namespace net {

struct NetScreenState {
    MpScreenState mp;
    ChatScreenState chat;

    // Back to the state at program start: the phone-number dialog's and the
    // chat's keyboard hooks leave the hotspot list, and the chat history
    // forgets the font.
    void Reset();
};
extern NetScreenState gNetScreens;

}  // namespace net
