// The least a headless launch can cost on this machine: SDL2 opens the same offscreen window
// with an OpenGL ES 1.1 context as the instrument program does, clears it, reads it back and
// libpng writes it to the file named on the command line, whose name is then printed. The
// launch benchmark runs it beside the program as its peer: what the program costs above this
// is ours or what we ask of Mesa. It uses none of our code on purpose.
#include <GLES/gl.h>
#include <SDL2/SDL.h>
#include <png.h>

#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
    // The program's headless window: 320 x 480 points at scale 1.
    constexpr int width = 320, height = 480;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window *window =
        SDL_CreateWindow("minimal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    glClearColor(0.125f, 0.25f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels(std::size_t{width} * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // GL's rows run bottom up: a negative stride tells libpng so (it starts at the last row of
    // the buffer itself).
    const int written =
        png_image_write_to_file(&image, argv[1], 0, pixels.data(), -width * 4, nullptr);
    if (written == 0) {
        std::fprintf(stderr, "libpng: %s\n", image.message);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
