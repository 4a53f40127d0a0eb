// The needle widget on the platform's OpenGL device: what build puts where, the length and alpha
// rules of setDirection, the turns (also the half turn the cross product gives no axis for), the
// matrix kept orthonormal over many readings with the point ending along the last one, the fades
// at set clock times, and what destroy takes away.
#include "app/instrument/TessivoPointerWidget.h"

#include "vorlund/MDateTime.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/GLLight.h"
#include "vorlund/framework/opengl/GLLighting.h"
#include "vorlund/metaobject/MCriterion.h"

#include "tests/app/instrument/InstrumentTestConstants.h"
#include "tests/support/NeedleScene.h"
#include "tests/support/ScopedFrozenClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

using instrumenttest::blue;
using instrumenttest::red;

constexpr double frozenAt = 1.7e9;

using Vector = std::array<double, 3>;

std::array<float, 16> matrixOf(const GLComponent &component) {
    std::array<float, 16> matrix{};
    EXPECT_EQ(component.matrix.size(), sizeof(matrix));
    std::memcpy(matrix.data(), component.matrix.data(), sizeof(matrix));
    return matrix;
}

// Where the needle's point looks in the container's frame: -(rotation × matrix column 1).
Vector pointDirection(const GLComponent &container) {
    const auto m = matrixOf(container);
    const Vector u{m[4], m[5], m[6]};
    const double phi = container.rotation * std::numbers::pi / 180.0;
    const Vector k{container.rotAxisX, container.rotAxisY, container.rotAxisZ};
    const double c = std::cos(phi), s = std::sin(phi);
    const double kDotU = k[0] * u[0] + k[1] * u[1] + k[2] * u[2];
    const Vector kCrossU{k[1] * u[2] - k[2] * u[1], k[2] * u[0] - k[0] * u[2],
                         k[0] * u[1] - k[1] * u[0]};
    Vector turned;
    for (int i = 0; i < 3; ++i) {
        turned[i] = -(u[i] * c + kCrossU[i] * s + k[i] * kDotU * (1 - c));
    }
    return turned;
}

double degreesBetween(const Vector &a, const Vector &b) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double lengths = std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) *
                                     (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
    return std::acos(std::clamp(dot / lengths, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

class TessivoPointerWidgetTest : public ::testing::Test {
protected:
    MDateTime at(double seconds) { return MDateTime::addSeconds(MClock::nowDateTime(), seconds); }
    int32_t objectsUnderContext() {
        return scene.scene.store().count(scene.scene.contextReference(), Reference(), true,
                                         constants::matchAllCriterion);
    }

    testsupport::ScopedFrozenClock clock{frozenAt};
    testsupport::NeedleScene scene;
};

TEST_F(TessivoPointerWidgetTest, BuildPutsTheLightingTheViewTheContainerAndThreeParts) {
    const int32_t before = objectsUnderContext();
    TessivoPointerWidget *needle = scene.addNeedle(blue);
    // The lighting and the nine data objects stand under the GLContext.
    EXPECT_EQ(objectsUnderContext(), before + 10);

    const GLComponent container = scene.container(*needle);
    EXPECT_EQ(container.color, 0x80);
    EXPECT_FLOAT_EQ(container.sx, 1.17f);
    EXPECT_FLOAT_EQ(container.sy, 1.17f);
    const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(matrixOf(container), identity);

    const GLView view = [&] {
        GLView v;
        scene.scene.store().get(container.getPartOf(), v);
        return v;
    }();
    EXPECT_EQ(view.getPartOf(), scene.viewport.getReference());
    // A square viewport on a window of equal pixel densities: the view is 2 × 2, y down.
    EXPECT_FLOAT_EQ(view.bottom, 1.0f);
    EXPECT_FLOAT_EQ(view.top, -1.0f);
    EXPECT_FLOAT_EQ(view.viewpoint, 3.0f);
    GLLighting lighting;
    scene.scene.store().get(view.lighting, lighting);
    EXPECT_EQ(lighting.shininess, 16);
    EXPECT_EQ(lighting.getPartOf(), scene.scene.contextReference());

    const int32_t indexCounts[] = {612, 240, 372};
    for (int part = TessivoPointerWidget::head; part <= TessivoPointerWidget::tail; ++part) {
        ASSERT_TRUE(needle->getPartNode(part));
        const auto &mesh = static_cast<const GLDrawElements &>(*needle->getPartNode(part)->object);
        EXPECT_EQ(mesh.getPartOf(), needle->getContainerReference());
        EXPECT_EQ(mesh.count, indexCounts[part]);
        EXPECT_EQ(mesh.color, blue);
        EXPECT_FLOAT_EQ(mesh.pointSize, 5.0f);
    }
}

// Length and alpha from the magnitude: (fullScale, lengthLimit, magnitude) → the parts' sy and
// ty and the alpha.
TEST_F(TessivoPointerWidgetTest, LengthAndAlphaFollowTheMagnitude) {
    TessivoPointerWidget *needle = scene.addNeedle(blue);
    const struct {
        float fullScale, lengthLimit, magnitude;
        float headTy, shaftSy, tailTy;
        uint32_t alpha;
    } cases[] = {
        // No full scale: the full needle, opaque, whatever the magnitude.
        {0.0f, -1.0f, 37.0f, -0.045f, 0.9f, -0.045f, 255},
        // Full length: the head's and tail's offsets, ((1 - D) / 2 - 0.05f) × 0.9f in double,
        // round to -0.044999998f, one float step above the shaft's -0.045f (checked exactly).
        {1.0f, -1.0f, 1.0f, -0.044999998f, 0.9f, -0.044999998f, 255},
        {1.0f, -1.0f, 0.5f, 0.18f, 0.45f, -0.27f, 255},
        {1.0f, -1.0f, 0.05f, 0.3825f, 0.045f, -0.4725f, 127},
        // 25 raised to the faintest alpha.
        {1.0f, -1.0f, 0.01f, 0.4005f, 0.009f, -0.4905f, 30},
        // The limit caps the magnitude: D = 1 / 2, not 5 / 2.
        {2.0f, 1.0f, 5.0f, 0.18f, 0.45f, -0.27f, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fullScale " << c.fullScale << ", magnitude " << c.magnitude);
        needle->setFullScale(c.fullScale);
        needle->setLengthLimit(c.lengthLimit);
        needle->setDirection(0.0f, 0.0f, c.magnitude, 0.1f);
        const GLComponent head = scene.part(*needle, TessivoPointerWidget::head);
        const GLComponent shaft = scene.part(*needle, TessivoPointerWidget::shaft);
        const GLComponent tail = scene.part(*needle, TessivoPointerWidget::tail);
        EXPECT_FLOAT_EQ(head.ty, c.headTy);
        EXPECT_FLOAT_EQ(shaft.sy, c.shaftSy);
        EXPECT_FLOAT_EQ(tail.ty, c.tailTy);
        EXPECT_FLOAT_EQ(head.sy, 0.9f);
        EXPECT_FLOAT_EQ(tail.sy, 0.9f);
        EXPECT_EQ(shaft.ty, -0.045f);
        if (c.magnitude == 1.0f) {
            EXPECT_EQ(head.ty, -0.044999998f);
            EXPECT_EQ(tail.ty, -0.044999998f);
        }
        for (const GLComponent *part : {&head, &shaft, &tail}) {
            EXPECT_EQ(part->color, 0x0000ff00 | c.alpha);
        }
        EXPECT_EQ(needle->getNeedleColor(), 0x0000ff00 | c.alpha);
    }
}

// The needle's state that a call may change.
struct NeedleState {
    std::array<float, 16> matrix;
    float rotation, axisX, axisY, axisZ;
    std::array<float, 6> parts;
    std::array<int64_t, 3> colors;
    MDateTime turnEnd;
    float turnTarget;

    static NeedleState of(testsupport::NeedleScene &scene, TessivoPointerWidget &needle) {
        const GLComponent c = scene.container(needle);
        NeedleState state{matrixOf(c), c.rotation, c.rotAxisX, c.rotAxisY, c.rotAxisZ,
                          {},          {},         {},         0.0f};
        for (int part = 0; part < 3; ++part) {
            const GLComponent p = scene.part(needle, part);
            state.parts[2 * part] = p.sy;
            state.parts[2 * part + 1] = p.ty;
            state.colors[part] = p.color;
        }
        state.turnEnd = needle.getTurnController().getEndTime();
        state.turnTarget = needle.getTurnController().getTargetAngle();
        return state;
    }
    bool operator==(const NeedleState &) const = default;
};

TEST_F(TessivoPointerWidgetTest, AZeroVectorOrANaNChangesNothing) {
    TessivoPointerWidget *needle = scene.addNeedle(blue);
    needle->setFullScale(1.0f);
    needle->setDirection(1.0f, 0.0f, 0.0f, 0.2f);
    scene.step(at(0.1));
    const NeedleState before = NeedleState::of(scene, *needle);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 4> calls[] = {
        {0, 0, 0, 0.01f}, // the visualiser's first call
        {nan, 1, 0, 0.1f}, {1, nan, 0, 0.1f}, {1, 0, nan, 0.1f}, {1, 0, 0, nan},
    };
    for (const auto &call : calls) {
        needle->setDirection(call[0], call[1], call[2], call[3]);
        EXPECT_TRUE(NeedleState::of(scene, *needle) == before)
            << call[0] << ", " << call[1] << ", " << call[2] << ", " << call[3];
    }
}

// From rest (identity matrix, rotation 0) the point shows up the screen.
TEST_F(TessivoPointerWidgetTest, TurnsFromRestCarryThePointOntoTheDirection) {
    const struct {
        const char *name;
        float x, y, z;
        float angle;
        Vector axis; // only for a turn
    } cases[] = {
        {"up: no turn", 0, 1, 0, 0.0f, {}},
        {"right: a quarter turn about the view's z axis", 1, 0, 0, 90.0f, {0, 0, 1}},
        // The cross product is 0 here; the half turn stays in the screen plane.
        {"down: a half turn about the view's z axis", 0, -1, 0, 180.0f, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TessivoPointerWidget *needle = scene.addNeedle(blue);
        needle->setDirection(c.x, c.y, c.z, 0.5f);
        EXPECT_FLOAT_EQ(needle->getTurnController().getTargetAngle(), c.angle);
        const GLComponent turning = scene.container(*needle);
        if (c.angle != 0.0f) {
            EXPECT_EQ((Vector{turning.rotAxisX, turning.rotAxisY, turning.rotAxisZ}), c.axis);
        }
        for (float axis : {turning.rotAxisX, turning.rotAxisY, turning.rotAxisZ}) {
            EXPECT_TRUE(std::isfinite(axis));
        }
        // Never stepped: the turn ends at once, at the first frame.
        scene.step(at(0.0));
        const GLComponent turned = scene.container(*needle);
        EXPECT_FLOAT_EQ(turned.rotation, c.angle);
        EXPECT_LT(degreesBetween(pointDirection(turned), {c.x, -c.y, c.z}), 0.01);
        // The next reading bakes the turn into a matrix that is still finite.
        needle->setDirection(c.x, c.y, c.z, 0.5f);
        for (float value : matrixOf(scene.container(*needle))) {
            EXPECT_TRUE(std::isfinite(value));
        }
        EXPECT_FLOAT_EQ(needle->getTurnController().getTargetAngle(), 0.0f);
    }
}

TEST_F(TessivoPointerWidgetTest, ATurnSpreadsOverItsDurationFromTheLastFrame) {
    TessivoPointerWidget *needle = scene.addNeedle(blue);
    // A negative duration: the target at the next frame, however soon.
    needle->setDirection(1.0f, 0.0f, 0.0f, -1.0f);
    scene.step(at(0.0));
    EXPECT_FLOAT_EQ(scene.container(*needle).rotation, 90.0f);

    // From the point at the right down the screen: the quarter turn done before is baked in, and
    // the new one spreads over the 0.2 s after that frame.
    needle->setDirection(0.0f, -1.0f, 0.0f, 0.2f);
    EXPECT_FLOAT_EQ(scene.container(*needle).rotation, 0.0f);
    scene.step(at(0.1));
    EXPECT_FLOAT_EQ(scene.container(*needle).rotation, 45.0f);
    scene.step(at(0.2));
    EXPECT_FLOAT_EQ(scene.container(*needle).rotation, 90.0f);
    EXPECT_LT(degreesBetween(pointDirection(scene.container(*needle)), {0, 1, 0}), 0.01);

    // Straight back up: a half turn.
    needle->setDirection(0.0f, 1.0f, 0.0f, -1.0f);
    scene.step(at(0.201));
    EXPECT_LT(degreesBetween(pointDirection(scene.container(*needle)), {0, -1, 0}), 0.01);
}

// Readings at 50 Hz with frames between: every bake keeps the matrix orthonormal, and once the
// last turn has ended the point lies along the last reading.
TEST_F(TessivoPointerWidgetTest, ManyReadingsKeepTheMatrixOrthonormalAndEndOnTheLast) {
    TessivoPointerWidget *needle = scene.addNeedle(blue);
    needle->setFullScale(1.0f);
    std::mt19937 random(20261213);
    std::normal_distribution<float> component;
    Vector last{};
    double time = 0.0;
    for (int reading = 0; reading < 1000; ++reading) {
        const float x = component(random), y = component(random), z = component(random);
        needle->setDirection(x, y, z, 0.02f);
        last = {x, -y, z};
        const auto m = matrixOf(scene.container(*needle));
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                const double dot =
                    m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
                ASSERT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-4) << "reading " << reading;
            }
        }
        for (double frame : {0.007, 0.014}) {
            scene.step(at(time + frame));
        }
        time += 0.02;
    }
    scene.step(at(time + 0.5));
    EXPECT_LT(degreesBetween(pointDirection(scene.container(*needle)), last), 0.5);
}

TEST_F(TessivoPointerWidgetTest, TheColourKeepsItsRedGreenAndBlue) {
    TessivoPointerWidget *needle = scene.addNeedle(0x336699ff);
    needle->setFullScale(1.0f);
    for (int reading = 0; reading < 200; ++reading) {
        needle->setDirection(0.0f, 0.001f * float(reading), 0.0f, 0.02f);
        EXPECT_EQ(needle->getNeedleColor() & ~int64_t{0xff}, 0x33669900);
        EXPECT_EQ(scene.part(*needle, TessivoPointerWidget::tail).color & ~int64_t{0xff},
                  0x33669900);
    }
}

TEST_F(TessivoPointerWidgetTest, FadesRunAtTheClocksTimes) {
    TessivoPointerWidget *needle = scene.addNeedle(red);
    needle->fadeOut(0.0f, 0.0f);
    EXPECT_EQ(scene.container(*needle).color, 0xff000000) << "hidden at once";

    scene.step(at(0.0));
    needle->fadeIn(0.0f, 0.25f);
    const struct {
        double time;
        int64_t alpha;
    } frames[] = {{0.0, 0x00}, {0.125, 0x7f}, {0.25, 0xff}, {0.5, 0xff}};
    for (const auto &frame : frames) {
        scene.step(at(frame.time));
        EXPECT_EQ(scene.container(*needle).color, 0xff000000 | frame.alpha) << frame.time;
    }

    // A delay postpones the fade; not a number does nothing at all.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    needle->fadeOut(nan, 0.0f);
    needle->fadeOut(0.0f, nan);
    scene.step(at(0.6));
    EXPECT_EQ(scene.container(*needle).color, 0xff0000ff);
    needle->fadeOut(1.0f, 0.5f);
    scene.step(at(0.9));
    EXPECT_EQ(scene.container(*needle).color, 0xff0000ff);
    scene.step(at(1.5));
    EXPECT_EQ(scene.container(*needle).color, 0xff000000);
}

// A needle deleted while its window stays takes its lighting and data objects with it and
// leaves no controller that the window's frames would step.
TEST_F(TessivoPointerWidgetTest, ANeedleDeletedWhileItsWindowStaysLeavesNothingBehind) {
    const int32_t before = objectsUnderContext();
    TessivoPointerWidget *needle = scene.addNeedle(blue);
    needle->setDirection(1.0f, 0.0f, 0.0f, 0.5f);
    needle->fadeIn(0.0f, 0.5f);
    delete needle;
    EXPECT_EQ(objectsUnderContext(), before);
    scene.step(at(0.25));
}

// Two needles on a window, added and removed many times, leave the store as it was.
TEST(TessivoPointerWidgetCycleTest, WindowsWithTwoNeedlesLeaveTheStoreAsItWas) {
    testsupport::ScopedOpenGLDevice device;
    const auto objects = [&] {
        return device.store().count(device.contextReference(), Reference(), true,
                                    constants::matchAllCriterion);
    };
    const int32_t before = objects();
    for (int cycle = 0; cycle < 50; ++cycle) {
        {
            auto context = MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext);
            const GLWindow window = device.add<GLWindow>(device.contextReference());
            const GLViewport viewport =
                device.add<GLViewport>(window.getReference(), [](GLViewport &v) {
                    v.width = 200;
                    v.height = 100;
                });
            for (int64_t color : {blue, red}) {
                auto *needle = new TessivoPointerWidget(context, viewport);
                needle->setNeedleColor(color);
                needle->build();
                needle->setDirection(0.3f, 0.4f, 0.5f, 0.1f);
            }
            device.store().remove(window.getReference());
        }
        ASSERT_EQ(objects(), before) << "cycle " << cycle;
    }
}

} // namespace
