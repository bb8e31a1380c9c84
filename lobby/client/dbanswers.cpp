// See dbanswers.h.
#include "client/dbanswers.h"

#include <algorithm>
#include <utility>

namespace lobby {

bool DbAnswers::Expect(uint32_t request) {
    // An answer that came but was not yet taken still fills one of the places, since only Take and
    // Clear free them.
    if (waiting_.size() >= kMaxWaiting || waiting_.count(request)) return false;
    waiting_.emplace(request, std::nullopt);
    return true;
}

bool DbAnswers::Answered(uint32_t request) const {
    const auto it = waiting_.find(request);
    return it != waiting_.end() && it->second.has_value();
}

bool DbAnswers::Take(uint32_t request, Message& answer) {
    const auto it = waiting_.find(request);
    if (it == waiting_.end()) return false;
    const bool came = it->second.has_value();
    if (came) answer = std::move(*it->second);
    // The entry goes even when no answer came, so a caller that timed out must call GiveUp before
    // the lock is released, or Accept would refuse the late answer.
    waiting_.erase(it);
    return came;
}

void DbAnswers::GiveUp(uint32_t request) {
    // With 64 ids held, a 65th pushes out the first, whose late answer Accept then refuses.
    if (givenUp_.size() >= kMaxGivenUp) givenUp_.pop_front();
    givenUp_.push_back(request);
}

bool DbAnswers::Accept(Message&& answer) {
    const auto it = waiting_.find(answer.request);
    if (it != waiting_.end()) {
        if (it->second) return false;  // answered twice
        it->second = std::move(answer);
        return true;
    }
    const auto late = std::find(givenUp_.begin(), givenUp_.end(), answer.request);
    if (late == givenUp_.end()) return false;
    // Each give-up excuses one late answer; a second for the same id returns false.
    givenUp_.erase(late);
    return true;
}

void DbAnswers::Clear() {
    waiting_.clear();
    givenUp_.clear();
}

size_t DbAnswers::Kept() const {
    return static_cast<size_t>(
        std::count_if(waiting_.begin(), waiting_.end(), [](const auto& w) { return w.second.has_value(); }));
}

}  // namespace lobby
