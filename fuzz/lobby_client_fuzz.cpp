// Fuzz target: what the lobby client library reads from the service: frames
// decoded as service messages. A message that decodes must encode back to
// the very same bytes (nothing read is cut, padded or misread).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "common/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lobby::FrameReader frames;
    if (!frames.Feed(data, size)) return 0;
    std::uint8_t kind;
    std::vector<std::uint8_t> body;
    while (frames.Next(kind, body) == lobby::FrameReader::Result::kFrame) {
        lobby::Message m;
        if (!lobby::Decode(kind, body.data(), body.size(), m)) continue;
        std::vector<std::uint8_t> again = lobby::Encode(m);
        if (again.size() != body.size() + 5 || again[4] != kind ||
            !std::equal(body.begin(), body.end(), again.begin() + 5))
            std::abort();
    }
    return 0;
}
