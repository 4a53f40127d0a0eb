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
    std::string resource = name.toUtf8();
    if (!bundle->pathForResource(resource)) {
        return {};
    }
    // The name was checked now, but the file is opened at the first read: then beneath the
    // bundle folder again, so that whatever took its place meanwhile cannot lead elsewhere.
    MSimpleSharedPointer<MBufferedInputStream> stream(new MBufferedInputStream(
        new MBufferedInputStreamProviderOSX(
            [bundle, resource = std::move(resource)] { return bundle->openResource(resource); }),
        resourceBlockSize));
    if (stream->hasError()) {
        return {};
    }
    return stream;
}

} // namespace vorlund
