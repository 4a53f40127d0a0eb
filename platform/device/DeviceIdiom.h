// Whether the program behaves as on a phone or on a tablet ("pad"). A desktop has no idiom of its
// own, so it is a setting: phone unless the command line (or a test) says otherwise.
#pragma once

namespace platform {

enum class DeviceIdiom { phone, pad };

// The current idiom; readable from any thread.
DeviceIdiom deviceIdiom();
// Call at start-up, before other threads ask (tests may switch it between cases).
void setDeviceIdiom(DeviceIdiom idiom);

} // namespace platform
