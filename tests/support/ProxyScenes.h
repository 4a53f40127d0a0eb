// Scene documents whose proxies repeat what they show: containers c0 ... cN, c0 holding one quad
// and every later one `fanOut` proxies of the one before, so that cN draws the quad fanOut^N
// times in a few kilobytes; and a document that shows such containers in a window.
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

// The GLDrawModel's key, as the documents name it.
inline const std::string drawModel = "b6d2815c54e35037";

// The containers c0 ... c<levels>, each proxy moved by (step, step) from the container it
// shows: the quad (10 x 10 at the origin, in the colour given as 0xRRGGBBAA) ends up `step`
// times the chain's length away from where c0 draws it.
inline std::string proxyFanOut(int levels, int fanOut, int step = 0,
                               unsigned long color = 0xff0000ffUL) {
    const auto id = [](const char *prefix, int level, int index = -1) {
        char text[32];
        std::snprintf(text, sizeof text, index < 0 ? "%s%x" : "%s%x0%x", prefix, level, index);
        return std::string(text);
    };
    std::string containers =
        "<GLContainer _id=\"c0\"><GLDrawArrays _id=\"d0\" vertices=\"@" + drawModel +
        ":GLVertices#a1\" count=\"4\" primitiveType=\"5\" sx=\"10\" sy=\"10\" color=\"" +
        std::to_string(color) + "\"/></GLContainer>\n";
    for (int level = 1; level <= levels; ++level) {
        containers += "<GLContainer _id=\"" + id("c", level) + "\">";
        for (int index = 0; index < fanOut; ++index) {
            containers += "<GLProxyComponent _id=\"" + id("e", level, index) + "\" order=\"" +
                          std::to_string(index) + "\" tx=\"" + std::to_string(step) + "\" ty=\"" +
                          std::to_string(step) + "\" proxy=\"@" + drawModel + ":GLContainer#" +
                          id("c", level - 1) + "\"/>";
        }
        containers += "</GLContainer>\n";
    }
    return containers;
}

// The unit quad's vertices (a1) that proxyFanOut's quad draws with.
inline std::string unitQuadVertices() {
    return "<GLVertices _id=\"a1\" "
           "data=\"AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAACAPwAAgD8AAAAA\"/>\n";
}

// A document of one window with one viewport and a view of 160 x 120 units (y growing
// downward) that holds `components`; `outside` stands beside the window, where nothing draws it
// but proxies may show it.
inline std::string sceneDocument(const std::string &components, const std::string &outside = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MetaStore modelId=\"" + drawModel +
           "\">\n" + unitQuadVertices() + outside +
           "<GLWindow _id=\"b1\" backgroundColor=\"255\"><GLViewport _id=\"b2\" "
           "backgroundColor=\"255\"><GLView _id=\"b3\" right=\"160\" bottom=\"120\">\n" +
           components + "</GLView></GLViewport></GLWindow>\n</MetaStore>\n";
}

// The window showing the last container of a fan-out that stands beside it, through one proxy.
inline std::string fanOutScene(int levels, int fanOut, int step = 0) {
    char last[16];
    std::snprintf(last, sizeof last, "c%x", levels);
    return sceneDocument("<GLProxyComponent _id=\"f1\" proxy=\"@" + drawModel + ":GLContainer#" +
                             last + "\"/>\n",
                         proxyFanOut(levels, fanOut, step));
}

} // namespace testsupport
