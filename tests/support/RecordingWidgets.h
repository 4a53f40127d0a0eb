// An application and a widget that write what happens to them into a shared log ("<name>
// start", "<name> stop", "<name> destroy", "<name> deleted"), for tests of who ends whom and in
// which order.
#pragma once

#include "vorlund/framework/widgets/MApplication.h"
#include "vorlund/framework/widgets/MWidget.h"

#include <string>
#include <vector>

namespace testsupport {

using LifeLog = std::vector<std::string>;

class RecordingApplication : public vorlund::MApplication {
public:
    RecordingApplication(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
                         const vorlund::Reference &object, LifeLog &log, std::string name = "app")
        : MApplication(context, object), _log(log), _name(std::move(name)) {}
    ~RecordingApplication() override { _log.push_back(_name + " deleted"); }

    void start() override {
        _log.push_back(_name + " start");
        MApplication::start();
    }
    void stop() override {
        _log.push_back(_name + " stop");
        MApplication::stop();
    }

private:
    LifeLog &_log;
    std::string _name;
};

class RecordingWidget : public vorlund::MWidget {
public:
    RecordingWidget(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
                    const vorlund::opengl::GLViewport &viewport, LifeLog &log, std::string name)
        : MWidget(context, viewport), _log(log), _name(std::move(name)) {}
    ~RecordingWidget() override {
        if (isBuilt()) {
            destroy();
        }
        _log.push_back(_name + " deleted");
    }

    void destroy() override {
        _log.push_back(_name + " destroy");
        MWidget::destroy();
    }

private:
    LifeLog &_log;
    std::string _name;
};

} // namespace testsupport
