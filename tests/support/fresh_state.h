// A subsystem's program-wide state as the program starts it, for the life of
// the guard: the state's Reset() runs when the guard is made and again when
// it goes, so that neither the test nor the next one sees what an earlier
// test left. Hold one as a fixture's member (made before SetUp, gone after
// TearDown) or in a test's scope.
#pragma once

template <class State>
class FreshState {
public:
    explicit FreshState(State& state) : state_(state) { state_.Reset(); }
    ~FreshState() { state_.Reset(); }
    FreshState(const FreshState&) = delete;
    FreshState& operator=(const FreshState&) = delete;

private:
    State& state_;
};
