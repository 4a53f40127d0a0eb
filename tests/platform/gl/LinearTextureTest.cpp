// Where a picture lies in the texture made for it, on contexts with and without textures of any
// size: the padding to powers of two and the share of the texture the picture covers.
#include "platform/gl/LinearTexture.h"

#include "platform/gl/GLSurface.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A surface that only answers which extensions its context has.
class ExtensionsOnlySurface final : public platform::GLSurface {
public:
    explicit ExtensionsOnlySurface(bool anySize) : _anySize(anySize) {}
    // Only GL_OES_texture_npot is ever reported, and only when anySize is set. Every other member
    // fails or throws, so a placement that needed more than the extension list would end in an
    // error.
    bool hasExtension(const std::string &name) const override {
        return _anySize && name == "GL_OES_texture_npot";
    }
    platform::Outcome<void> makeCurrent() override { return unused(); }
    const platform::FramebufferObjectFunctions &framebufferFunctions() const override {
        throw std::logic_error("not drawn");
    }
    std::uint32_t sdlWindowId() const override { return 0; }
    int pixelWidth() const override { return 0; }
    int pixelHeight() const override { return 0; }
    platform::Outcome<void> resize(int, int) override { return unused(); }
    void bind() override {}
    platform::Outcome<void> present() override { return unused(); }
    platform::Outcome<platform::RgbaImage> readPixels() override {
        return platform::Failure{"not drawn"};
    }

private:
    static platform::Outcome<void> unused() { return platform::Failure{"not drawn"}; }
    bool _anySize;
};

// Without the npot extension, each side becomes the smallest power of two not below it, and the
// used share is side over texture side. So 1280x800 becomes 2048x1024, with 1280/2048 = 0.625 and
// 800/1024 = 0.78125, and 352x288 becomes 512x512, with 0.6875 and 0.5625. 256x1 is already powers
// of two and fills its texture. With the extension, the picture's own size is kept.
TEST(LinearTextureTest, APictureIsPaddedToPowersOfTwoOnlyWhereTheContextNeedsThem) {
    const struct {
        bool anySize;
        int width, height;
        platform::TexturePlacement expected;
    } cases[] = {
        {true, 1280, 800, {1280, 800, 1, 1}},
        {false, 1280, 800, {2048, 1024, 0.625f, 0.78125f}},
        {false, 640, 480, {1024, 512, 0.625f, 0.9375f}},
        {false, 352, 288, {512, 512, 0.6875f, 0.5625f}},
        {false, 256, 1, {256, 1, 1, 1}},
    };
    for (const auto &picture : cases) {
        SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                     (picture.anySize ? " any size" : " powers of two"));
        const ExtensionsOnlySurface surface(picture.anySize);
        const platform::TexturePlacement placement =
            platform::placeInTexture(surface, picture.width, picture.height);
        EXPECT_EQ(placement.textureWidth, picture.expected.textureWidth);
        EXPECT_EQ(placement.textureHeight, picture.expected.textureHeight);
        // The shares are floats, so they are compared within a few units in the last place, not
        // exactly.
        EXPECT_FLOAT_EQ(placement.usedWidth, picture.expected.usedWidth);
        EXPECT_FLOAT_EQ(placement.usedHeight, picture.expected.usedHeight);
    }
}

} // namespace
