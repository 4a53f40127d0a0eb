// The camera queue, made on first use.
#include "app/tabs/CameraQueue.h"

CameraQueue &CameraQueue::process() {
    // Built once, even when first calls race, since a function-local static is initialised only
    // once; it is never deleted.
    static CameraQueue *const queue = new CameraQueue();
    return *queue;
}

platform::SerialQueue *CameraQueue::existing() const {
    std::lock_guard lock(_mutex);
    return _queue.get();
}

platform::SerialQueue &CameraQueue::queue() {
    std::lock_guard lock(_mutex);
    if (!_queue) {
        // Made under the lock, so racing first calls share one queue; existing() stays null until
        // here.
        _queue = std::make_unique<platform::SerialQueue>("MCameraEnableQueue");
    }
    return *_queue;
}
