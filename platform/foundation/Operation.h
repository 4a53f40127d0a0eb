// A piece of work an operation queue starts. The queue calls start on its worker; an operation
// that is not finished when start returns (a concurrent one, whose work goes on elsewhere) is
// held by its queue until it announces "isFinished". The state is announced by key-value
// observation under the keys below.
#pragma once

#include "platform/foundation/KeyValueObservable.h"

namespace platform {

class Operation : public KeyValueObservable {
public:
    static constexpr const char *isExecutingKey = "isExecuting";
    static constexpr const char *isFinishedKey = "isFinished";

    virtual void start() = 0;
    // Whether the work goes on after start returns.
    virtual bool isConcurrent() const { return false; }
    virtual bool isExecuting() const = 0;
    virtual bool isFinished() const = 0;
};

} // namespace platform
