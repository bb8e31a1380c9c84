// Fuzz target: what the lobby client library reads from the service: frames
// decoded as service messages. A message that decodes must encode back to
// the very same bytes (nothing read is cut, padded or misread). The
// database answers go on to be kept as the library keeps them, with
// requests 1 to 3 waited for and 4 given up: an answer is kept only for a
// request waited for (and taken by its call), a late one let go once, and
// the first answer to anything else ends the connection (nothing after it
// is read).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "client/dbanswers.h"
#include "common/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lobby::FrameReader frames;
    if (!frames.Feed(data, size)) return 0;
    lobby::DbAnswers answers;
    for (std::uint32_t r = 1; r <= 4; ++r)
        if (!answers.Expect(r)) std::abort();
    lobby::Message none;
    if (answers.Take(4, none)) std::abort();
    answers.GiveUp(4);
    bool taken[4] = {};  // requests 1 to 3 whose answer their call took
    std::uint8_t kind;
    std::vector<std::uint8_t> body;
    while (frames.Next(kind, body) == lobby::FrameReader::Result::kFrame) {
        lobby::Message m;
        if (!lobby::Decode(kind, body.data(), body.size(), m)) continue;
        std::vector<std::uint8_t> again = lobby::Encode(m);
        if (again.size() != body.size() + 5 || again[4] != kind ||
            !std::equal(body.begin(), body.end(), again.begin() + 5))
            std::abort();
        if (kind != lobby::kDbResult) continue;
        const std::uint32_t request = m.request;
        const bool waited = request >= 1 && request <= 3 && !taken[request];
        const std::vector<std::uint8_t> output = m.data;
        if (!answers.Accept(std::move(m))) {
            if (waited) std::abort();
            break;
        }
        if (answers.Kept() > answers.Waiting() || answers.Waiting() > 3) std::abort();
        // The waiting call takes its answer (a second one is the lobby's fault).
        if (waited) {
            lobby::Message kept;
            if (!answers.Answered(request) || !answers.Take(request, kept) || kept.data != output) std::abort();
            taken[request] = true;
        }
    }
    return 0;
}
