// Wires the framework's devices and streams to the platform layer's services.
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "vorlund/MBufferedOutputStreamProviderSTL.h"
#include "vorlund/framework/environment/iphone/MBufferedInputStreamProviderOSX.h"
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"

#include <fstream>

namespace vorlund {
namespace {

constexpr int32_t resourceBlockSize = 1024;

} // namespace

void IPhoneApplicationContext::createPreferencesDevice() {
    preferencesDeviceHolder() =
        MSimpleSharedPointer<preferences::PreferencesDevice>(new preferences::OSXPreferencesDevice(
            MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext),
            platform::PlistUserDefaults::standard(),
            platform::NotificationCenterImpl::defaultCenter()));
}

MSimpleSharedPointer<MOutputStream>
IPhoneApplicationContext::openOutputFile(const MStringCRef &path) {
    auto file = std::make_unique<std::ofstream>(path.toUtf8(),
                                                std::ios::out | std::ios::trunc | std::ios::binary);
    return MSimpleSharedPointer<MOutputStream>(
        new MOutputStream(new MBufferedOutputStreamProviderSTL(std::move(file))));
}

MSimpleSharedPointer<MBufferedInputStream>
IPhoneApplicationContext::openResource(const MStringCRef &name) {
    const platform::Bundle *bundle = platform::Bundle::main();
    if (!bundle) {
        return {};
    }
    const auto path = bundle->pathForResource(name.toUtf8());
    if (!path) {
        return {};
    }
    MSimpleSharedPointer<MBufferedInputStream> stream(new MBufferedInputStream(
        new MBufferedInputStreamProviderOSX(path->string()), resourceBlockSize));
    if (stream->hasError()) {
        return {};
    }
    return stream;
}

} // namespace vorlund
