// The online provider's callbacks as the lobby client library calls them:
// a game message (a player-information record or a game message) with the
// library's player number and size, a service chat line with its sender
// record, a player leaving and the public-information record; then the
// queued messages are received. Byte 0 picks the callback, byte 1 the player
// number; the rest is the callback's data, copied to exactly its size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/gslobnet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 0x10000) return 0;
    std::unique_ptr<net::GSLobnet> l(net::GSLobnet::CreateWithoutLibrary("Kovra3D"));
    l->AddListedPlayer(1, "Ann");
    l->AddListedPlayer(3, "Bo");
    const i32 player = static_cast<i32>(static_cast<std::int8_t>(data[1]));
    const std::vector<u8> body(data + 2, data + size);
    switch (data[0] % 4) {
        case 0:
            net::GSLobnet::OnGameMessage(body.empty() ? nullptr : body.data(), player,
                                         static_cast<i32>(body.size()));
            break;
        case 1: {
            // The sender record has its fixed 36 bytes; the text is a C string.
            if (body.size() < 36) return 0;
            const std::vector<u8> record(body.begin(), body.begin() + 36);
            const std::string text(body.begin() + 36, body.end());
            net::GSLobnet::OnSpecialChat(text.c_str(), record.data());
            break;
        }
        case 2: net::GSLobnet::OnPlayerLeft(player); break;
        default: {
            if (body.size() < net::kPublicInfoSize) return 0;
            const std::vector<u8> info(body.begin(), body.begin() + net::kPublicInfoSize);
            net::GSLobnet::OnPublicInfo(info.data());
            break;
        }
    }
    u32 waiting = 0;
    while (l->PeekNextMessage(&waiting) == 0) {
        std::vector<u8> buffer(waiting > 8 ? waiting : 8);
        u32 type = 0, sender = 0, got = static_cast<u32>(buffer.size());
        if (l->Receive(&type, &sender, buffer.data(), &got, 0) != 0 && l->DropNextMessage() != 0) break;
    }
    return 0;
}
