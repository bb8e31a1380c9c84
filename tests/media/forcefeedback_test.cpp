// Force feedback on the headless host's recording fake: start-up and the
// resting spring, the engine's spring values and the ramp's counter, the
// shutdown, and a machine without a force-feedback joystick.
#include "app/forcefeedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/random.h"
#include "frc/frc_writer.h"
#include "platform/dinput/dinput.h"
#include "platform/host/host_headless.h"
#include "support/headless.h"
#include "support/tempdir.h"

namespace {

using namespace win;
using Call = host::HeadlessHost::HapticCall;
using Op = Call::Op;

constexpr std::uint32_t kSlot = 1;

host::HeadlessHost& Fake() { return host::Headless(); }

class ForceFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(1000);
        Fake().ResetDisplay();
        InitRandom();
    }
    void TearDown() override {
        FF_ExitSystem();
        Fake().ResetDisplay();
    }

    static void PlugWheel(bool forceFeedback = true) {
        host::JoystickInfo plain;
        plain.name = "Plain Pad";
        plain.buttons = 4;
        Fake().PlugJoystick(0, plain);  // the first slot has none
        host::JoystickInfo wheel;
        wheel.name = "Force Wheel";
        wheel.buttons = 8;
        wheel.forceFeedback = forceFeedback;
        Fake().PlugJoystick(kSlot, wheel);
    }

    // The spring: the first effect made on the wheel.
    static host::HapticEffect Spring(bool* running = nullptr) {
        host::HapticEffect params;
        EXPECT_TRUE(Fake().HapticEffectState(kSlot, 0, &params, running));
        return params;
    }

    static std::vector<Op> Ops() {
        std::vector<Op> ops;
        for (const Call& c : Fake().HapticCalls()) ops.push_back(c.op);
        return ops;
    }

    // Starts the system and forgets the calls of the start.
    static void Started() {
        PlugWheel();
        ASSERT_EQ(FF_InitSystem(nullptr), 0);
        Fake().ClearHapticCalls();
    }
};

TEST_F(ForceFeedbackTest, StartOpensTheWheelAndRestsTheSpring) {
    PlugWheel();
    ASSERT_EQ(FF_InitSystem(nullptr), 0);
    const std::vector<Call> calls = Fake().HapticCalls();
    // Open without auto-centre, the spring made (no force files are here for
    // the file effects), stop-all, the resting spring written and started once.
    ASSERT_EQ(Ops(), (std::vector<Op>{Op::Open, Op::Create, Op::StopAll, Op::Update, Op::Start}));
    EXPECT_EQ(calls[0].slot, kSlot);
    EXPECT_EQ(calls[0].value, 0u) << "auto-centre off";
    const host::HapticEffect& made = calls[1].params;
    EXPECT_EQ(made.kind, host::HapticEffect::Kind::Spring);
    EXPECT_EQ(made.durationMs, host::kHapticInfinite);
    for (const host::HapticCondition& axis : made.axes)
        EXPECT_EQ(axis, (host::HapticCondition{0, 5000, 5000, 10000, 10000, 0}));
    for (const host::HapticCondition& axis : calls[3].params.axes)
        EXPECT_EQ(axis, (host::HapticCondition{0, 3000, 3000, 10000, 10000, 0}));
    EXPECT_EQ(calls[4].value, 1u) << "started once";
    bool running = false;
    Spring(&running);
    EXPECT_TRUE(running);

    const FFEngineState state = FF_GetEngineState();
    EXPECT_TRUE(state.initialised);
    EXPECT_TRUE(state.started);
    EXPECT_TRUE(state.hasSpring);
    EXPECT_EQ(FF_InitSystem(nullptr), DIERR_ALREADYINITIALIZED);
}

TEST_F(ForceFeedbackTest, EngineShapesTheSpring) {
    Started();
    struct Case {
        i32 level;
        i32 angle;
        int xOffset;
        int xCoefficient;
        int yCoefficient;
    };
    const Case cases[] = {
        {100, 0, 0, 4250, 8500},      // full strength
        {85, 0, 0, 4250, 8500},
        {84, 0, 0, 4200, 8400},
        {200, 16384, 10000, 4250, 8500},  // a quarter turn: the offset at its most
        {50, -16384, -10000, 2500, 5000},
        {50, 32768, 0, 2500, 5000},
        {9, 0, 0, 450, 900},
        {-5, 0, 0, 0, 0},             // below 0 counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " at " << c.angle);
        Fake().ClearHapticCalls();
        EXPECT_EQ(FF_UpdateEngineEffect(c.level, c.angle, false), 0);
        const host::HapticEffect spring = Spring();
        EXPECT_NEAR(spring.axes[0].offset, c.xOffset, 1);
        EXPECT_EQ(spring.axes[0].positiveCoefficient, c.xCoefficient);
        EXPECT_EQ(spring.axes[0].negativeCoefficient, c.xCoefficient);
        EXPECT_EQ(spring.axes[1].offset, -10000);
        EXPECT_EQ(spring.axes[1].positiveCoefficient, c.yCoefficient);
        EXPECT_EQ(spring.axes[1].negativeCoefficient, c.yCoefficient);
        EXPECT_EQ(Ops(), (std::vector<Op>{Op::Update, Op::Start})) << "written, then started once";
    }
    // The angle of an eighth of a turn: sin 45 degrees.
    FF_UpdateEngineEffect(100, 8192, false);
    EXPECT_NEAR(Spring().axes[0].offset, 7071, 2);

    // Calming it back to rest.
    EXPECT_EQ(FF_StartRampEffect(), 0);
    for (const host::HapticCondition& axis : Spring().axes) {
        EXPECT_EQ(axis.offset, 0);
        EXPECT_EQ(axis.positiveCoefficient, 3000);
    }
}

TEST_F(ForceFeedbackTest, RampCounter) {
    Started();
    const auto counter = [] { return FF_GetEngineState().counter; };
    // A quiet level with reset clears the counter; the call itself counts.
    FF_UpdateEngineEffect(5, 0, true);
    EXPECT_EQ(counter(), 1u);
    EXPECT_EQ(FF_GetEngineState().lastLevel, 5);
    // A falling engine never clears it.
    for (i32 level : {100, 90, 80, 70, 60, 50, 40}) FF_UpdateEngineEffect(level, 0, false);
    EXPECT_EQ(counter(), 8u);
    // A quiet level without reset clears it.
    FF_UpdateEngineEffect(9, 0, false);
    EXPECT_EQ(counter(), 1u);
    // A loud level with reset keeps it.
    FF_UpdateEngineEffect(50, 0, true);
    EXPECT_EQ(counter(), 2u);
    // A steady engine with the counter above 2 starts again by chance (5 in 8
    // a call): within 40 calls it has, and it never ran away.
    bool restarted = false;
    u32 highest = 0;
    for (int i = 0; i < 40; ++i) {
        const u32 before = counter();
        FF_UpdateEngineEffect(60, 0, false);
        highest = std::max(highest, counter());
        if (before > 2 && counter() == 1) restarted = true;
        if (before <= 2) {
            EXPECT_EQ(counter(), before + 1) << "no chance below 3";
        }
    }
    EXPECT_TRUE(restarted);
    EXPECT_LT(highest, 20u);
    // The negative level is remembered as 0.
    FF_UpdateEngineEffect(-3, 0, true);
    EXPECT_EQ(FF_GetEngineState().lastLevel, 0);
    EXPECT_EQ(counter(), 1u);
}

// With the force files in the game's directory the start makes the spring
// and the three file effects; the engine's second call in a row plays the
// kick: the wheel runs the force "Ramp.frc" describes. Leaving the
// navigation map stops the two engine hums.
TEST_F(ForceFeedbackTest, TheEnginesKickPlaysTheForceOfTheRampFile) {
    TempDir dir(true);
    host::HapticEffect kick;
    kick.kind = host::HapticEffect::Kind::Ramp;
    kick.durationMs = 300;
    kick.magnitude = 8000;
    host::HapticEffect hum;
    hum.kind = host::HapticEffect::Kind::Periodic;
    hum.durationMs = 5000;
    hum.magnitude = 1200;
    hum.periodMs = 50;
    dir.MakeFile("Ramp.frc", frc::BuildForceFile(kick));
    dir.MakeFile("engine1.frc", frc::BuildForceFile(hum));
    dir.MakeFile("engine2.frc", frc::BuildForceFile(hum));
    PlugWheel();
    ASSERT_EQ(FF_InitSystem(nullptr), 0);
    ASSERT_EQ(Ops(), (std::vector<Op>{Op::Open, Op::Create, Op::Create, Op::Create, Op::Create, Op::StopAll,
                                      Op::Update, Op::Start}));
    const std::vector<Call> made = Fake().HapticCalls();
    EXPECT_EQ(made[2].params, kick);
    host::HapticEffect lasting = hum;  // made to last: until stopped
    lasting.durationMs = host::kHapticInfinite;
    EXPECT_EQ(made[3].params, lasting);
    EXPECT_EQ(made[4].params, lasting);
    const int ramp = made[2].effect;

    // The first call (with reset) shapes the spring alone; the next plays the kick once.
    Fake().ClearHapticCalls();
    FF_UpdateEngineEffect(50, 0, true);
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Update, Op::Start}));
    Fake().ClearHapticCalls();
    FF_UpdateEngineEffect(60, 0, false);
    ASSERT_EQ(Ops(), (std::vector<Op>{Op::Update, Op::Start, Op::Start}));
    const Call played = Fake().HapticCalls()[2];
    EXPECT_EQ(played.effect, ramp);
    EXPECT_EQ(played.value, 1u) << "once";
    host::HapticEffect playing;
    bool running = false;
    ASSERT_TRUE(Fake().HapticEffectState(kSlot, ramp, &playing, &running));
    EXPECT_TRUE(running);
    EXPECT_EQ(playing, kick);

    Fake().ClearHapticCalls();
    FF_StopEffects();
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Stop, Op::Stop}));
    EXPECT_EQ(Fake().HapticCalls()[0].effect, made[3].effect);
    EXPECT_EQ(Fake().HapticCalls()[1].effect, made[4].effect);
}

TEST_F(ForceFeedbackTest, ExitReleasesEverythingAndLaterCallsDoNothing) {
    Started();
    FF_ExitSystem();
    EXPECT_EQ(Ops(), (std::vector<Op>{Op::Destroy, Op::Close}));
    EXPECT_FALSE(Fake().HapticOpen(kSlot));
    const FFEngineState state = FF_GetEngineState();
    EXPECT_FALSE(state.initialised);
    EXPECT_FALSE(state.started);
    EXPECT_FALSE(state.hasSpring);

    // The released spring is not touched again.
    Fake().ClearHapticCalls();
    EXPECT_EQ(FF_UpdateEngineEffect(100, 0, false), 0);
    EXPECT_EQ(FF_StartRampEffect(), 0);
    FF_StopEffects();
    FF_ExitSystem();
    EXPECT_TRUE(Fake().HapticCalls().empty());

    // And it can start again.
    EXPECT_EQ(FF_InitSystem(nullptr), 0);
    EXPECT_TRUE(Fake().HapticOpen(kSlot));
}

TEST_F(ForceFeedbackTest, WithoutForceFeedbackNothingHappens) {
    struct Case {
        const char* name;
        bool plugged;
    };
    for (const Case c : {Case{"no joystick", false}, Case{"a joystick without force feedback", true}}) {
        SCOPED_TRACE(c.name);
        Fake().ResetDisplay();
        if (c.plugged) PlugWheel(false);
        EXPECT_LT(FF_InitSystem(nullptr), 0);
        EXPECT_EQ(FF_UpdateEngineEffect(100, 0, false), 0);
        EXPECT_EQ(FF_StartRampEffect(), 0);
        FF_StopEffects();
        FF_ExitSystem();
        EXPECT_TRUE(Fake().HapticCalls().empty());
        EXPECT_FALSE(FF_GetEngineState().initialised);
    }
}

TEST_F(ForceFeedbackTest, BeforeTheStartTheEngineDoesNothing) {
    PlugWheel();
    EXPECT_EQ(FF_UpdateEngineEffect(100, 0, false), 0);
    EXPECT_EQ(FF_GetEngineState().counter, 0u);
    EXPECT_TRUE(Fake().HapticCalls().empty());
}

}  // namespace
