// The colour and rotation controllers stepped over a real drawing store and its tree mirror:
// the example animations as tables of frame times and values, the rules at the ends (negative
// duration, frames before the last step, the target held after the end), remainders of huge and
// infinite angles, and targets written from another thread while frames step.
#include "vorlund/framework/opengl/GLColorAnimationController.h"
#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/framework/opengl/GLRotateAnimationController.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/metaobject/MetaStoreStruct.h"

#include "tests/support/SceneStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

constexpr MDateTime startTime{1000, 0};

MDateTime at(double secondsAfterStart) {
    return MDateTime::addSeconds(startTime, secondsAfterStart);
}

class GLAnimationControllerTest : public ::testing::Test {
protected:
    GLAnimationControllerTest() {
        window.assign(scene.add<GLWindow>(scene.contextReference));
        const auto viewport = scene.add<GLViewport>(window.getReference());
        const auto view = scene.add<GLView>(viewport.getReference());
        component = scene.add<GLComponent>(view.getReference()).getReference();
        tree = MSimpleSharedPointer<MetaStoreStruct>(new MetaStoreStruct(
            scene.store, {}, scene.contextReference, MetaStoreStruct::OrderingTable()));
    }

    // The live component in the tree, read under its node's lock.
    GLComponent live() {
        const auto node = tree->getNode(component);
        MThreadMutexLock lock(node->mutex);
        return static_cast<const GLComponent &>(*node->object);
    }
    template <class Change> void changeLive(Change change) {
        const auto node = tree->getNode(component);
        MThreadMutexLock lock(node->mutex);
        change(static_cast<GLComponent &>(*node->object));
    }

    // A rotation toward the target, started at startTime for a second.
    void startRotation(GLRotateAnimationController &controller, float target, bool wrap,
                       float seconds = 1.0f) {
        controller.setTarget(component);
        controller.setTargetAngle(target);
        controller.setWrap(wrap);
        controller.start(startTime, seconds);
    }

    testsupport::SceneStore scene;
    GLWindow window;
    Reference component;
    MSimpleSharedPointer<MetaStoreStruct> tree;
};

TEST_F(GLAnimationControllerTest, ColourChannelsFollowAStraightLineAndHoldTheTarget) {
    changeLive([](GLComponent &c) { c.color = 0x00ff8000; }); // red 0, green 255, blue 128, alpha 0
    GLColorAnimationController controller;
    controller.setTarget(component);
    controller.setTargetColor(0xff00ffff);
    controller.start(startTime, 2.0f);

    // Each step moves by the fraction elapsed / remaining of what is left; channels truncate.
    struct Step {
        double time;
        int64_t color;
    } const steps[] = {
        {0.5, 0x3fbf9f3f}, // 63, 191, 159, 63
        {1.0, 0x7f7fbf7f}, // 127, 127, 191, 127
        {1.5, 0xbf3fdfbf}, // 191, 63, 223, 191
        {2.0, 0xff00ffff}, // the end: the target
        {2.5, 0xff00ffff}, // held at the target
    };
    for (const Step &step : steps) {
        controller.step(tree, window, at(step.time));
        EXPECT_EQ(live().color, step.color) << "at +" << step.time;
    }
    // Someone else's change after the end is undone by the next frame.
    changeLive([](GLComponent &c) { c.color = 0x10101010; });
    controller.step(tree, window, at(3.0));
    EXPECT_EQ(live().color, 0xff00ffff);
}

TEST_F(GLAnimationControllerTest, ColourStepsClearTheHighHalfAndFinishWritesAllBits) {
    GLColorAnimationController controller; // component colour -1: all 64 bits set
    controller.setTarget(component);
    controller.setTargetColor(0xffffff00); // opaque white faded to alpha 0, high half 0
    controller.start(startTime, 1.0f);
    controller.step(tree, window, at(0.5));
    EXPECT_EQ(live().color >> 32, 0) << "the first step already clears the high half";
    EXPECT_EQ(live().color, 0xffffff7f);
    controller.step(tree, window, at(1.0));
    EXPECT_EQ(live().color, 0xffffff00);

    controller.setTargetColor(int64_t{-2});
    controller.finish(tree);
    EXPECT_EQ(live().color, int64_t{-2});
}

TEST_F(GLAnimationControllerTest, StartsAndFramesOutsideTheSpanFollowTheRules) {
    GLColorAnimationController controller;
    controller.setTarget(component);
    controller.setTargetColor(0x11223344);

    controller.step(tree, window, at(0.0));
    EXPECT_EQ(live().color, -1) << "never started: inactive";

    controller.start(at(10.0), 2.0f);
    controller.step(tree, window, at(5.0));
    EXPECT_EQ(live().color, -1) << "a frame before the start changes nothing";
    EXPECT_EQ(controller.getLastStepTime(), at(10.0)) << "and leaves the last step time";

    controller.start(at(0.0), -1.0f);
    EXPECT_EQ(controller.getDuration(), 1.0);
    EXPECT_EQ(controller.getEndTime(), MDateTime{});
    controller.step(tree, window, at(0.001));
    EXPECT_EQ(live().color, 0x11223344) << "a negative duration writes the target at once";
}

// A restart runs from the controller's last step, not from now: a controller stepped every frame
// reaches the new target `duration` after the last frame.
TEST_F(GLAnimationControllerTest, ARestartRunsFromTheLastStep) {
    GLRotateAnimationController controller;
    startRotation(controller, 90.0f, false);
    controller.step(tree, window, at(0.5));
    EXPECT_FLOAT_EQ(live().rotation, 45.0f);

    controller.setTargetAngle(0.0f);
    controller.restart(0.25f);
    EXPECT_EQ(controller.getLastStepTime(), at(0.5));
    EXPECT_EQ(controller.getEndTime(), at(0.75));
    controller.step(tree, window, at(0.625));
    EXPECT_FLOAT_EQ(live().rotation, 22.5f);
    controller.step(tree, window, at(0.75));
    EXPECT_FLOAT_EQ(live().rotation, 0.0f);

    // A negative duration: the target at the next frame, whatever its time.
    controller.setTargetAngle(30.0f);
    controller.restart(-1.0f);
    EXPECT_EQ(controller.getEndTime(), MDateTime{});
    controller.step(tree, window, at(0.76));
    EXPECT_FLOAT_EQ(live().rotation, 30.0f);
}

TEST_F(GLAnimationControllerTest, RotationsTurnTheShorterWayAndKeepRemainders) {
    struct Case {
        const char *name;
        float from;
        float target;
        bool wrap;
        float values[5]; // after the steps at +0.5, +1.0, +1.5, +2.0, +2.5
    } const cases[] = {
        // 350 to 10 goes up through 360; the stored value becomes a remainder at the next step.
        {"350 to 10", 350.0f, 10.0f, false, {355.0f, 360.0f, 5.0f, 10.0f, 10.0f}},
        // -30 is taken as 330; the end stores 360 and the step after it the remainder 0.
        {"-30 wrapped to 0", -30.0f, 0.0f, true, {337.5f, 345.0f, 352.5f, 360.0f, 0.0f}},
        // Without wrap the remainder of -30 stays negative and the way is direct.
        {"-30 to 0", -30.0f, 0.0f, false, {-22.5f, -15.0f, -7.5f, 0.0f, 0.0f}},
    };
    for (const Case &test : cases) {
        changeLive([&](GLComponent &c) { c.rotation = test.from; });
        GLRotateAnimationController controller;
        startRotation(controller, test.target, test.wrap, 2.0f);
        const double times[] = {0.5, 1.0, 1.5, 2.0, 2.5};
        for (int index = 0; index < 5; ++index) {
            controller.step(tree, window, at(times[index]));
            EXPECT_FLOAT_EQ(live().rotation, test.values[index])
                << test.name << " at +" << times[index];
        }
    }
}

TEST_F(GLAnimationControllerTest, HugeAndInfiniteAnglesTakeOneRemainder) {
    for (bool wrap : {true, false}) {
        changeLive([&](GLComponent &c) { c.rotation = 3.6e12f + 90.0f; });
        GLRotateAnimationController controller;
        startRotation(controller, 90.0f, wrap);
        controller.step(tree, window, at(0.5));
        EXPECT_GE(live().rotation, -360.0f) << "reduced to a remainder, wrap " << wrap;
        EXPECT_LE(live().rotation, 360.0f);
        controller.step(tree, window, at(1.0));
        EXPECT_EQ(live().rotation, 90.0f);
    }
    const float infinity = std::numeric_limits<float>::infinity();
    for (bool wrap : {true, false}) {
        changeLive([&](GLComponent &c) { c.rotation = infinity; });
        GLRotateAnimationController controller;
        startRotation(controller, 45.0f, wrap);
        controller.step(tree, window, at(0.5));
        EXPECT_EQ(live().rotation, infinity) << "no number comes out, so nothing is written";
        controller.finish(tree);
        EXPECT_EQ(live().rotation, 45.0f);
    }
}

TEST_F(GLAnimationControllerTest, TargetsThatAreNotInTheTreeAreLeftAlone) {
    GLRotateAnimationController controller;
    controller.setTarget(Reference(component, 0x1234));
    controller.start(startTime, 1.0f);
    controller.step(tree, window, at(0.5));
    controller.finish(tree);
    controller.setTarget(window.getReference()); // in the tree, but not a component
    controller.step(tree, window, at(0.7));
    EXPECT_EQ(live().rotation, 0.0f);
}

// A sensor thread re-arms the controller and writes new targets while the frame loop steps it;
// under ThreadSanitizer this shows that the controller's own fields are guarded.
TEST_F(GLAnimationControllerTest, TargetsWrittenFromAnotherThreadWhileFramesStep) {
    GLRotateAnimationController controller;
    controller.setTarget(component);
    std::atomic<bool> done{false};
    std::thread sensor([&] {
        for (int reading = 0; reading < 2000; ++reading) {
            controller.setTargetAngle(static_cast<float>(reading % 360));
            controller.start(at(reading * 0.001), 0.25f);
        }
        done = true;
    });
    int frame = 0;
    while (!done) {
        controller.step(tree, window, at(++frame * 0.001));
    }
    sensor.join();
    controller.step(tree, window, at(1000.0));
    // The last target, reached the shorter way (so possibly one period below it).
    EXPECT_FLOAT_EQ(std::fmod(live().rotation + 360.0f, 360.0f), 199.0f);
}

} // namespace
