// Wires the framework's devices, streams and questions about the platform to the platform
// layer's services.
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"

#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleImage.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/device/HardwareFacts.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/foundation/PreferredLanguages.h"
#include "platform/foundation/PrivateTemporaryFolder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Uuid.h"
#include "platform/image/PixelLayout.h"
#include "platform/log/SystemLog.h"
#include "platform/motion/ChosenSensorSources.h"
#include "vorlund/MBufferedOutputStreamProviderSTL.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"
#include "vorlund/framework/environment/iphone/ProcessorFamilies.h"
#include "vorlund/framework/network/NetworkDevice.h"
#include "vorlund/framework/network/iphone/MBufferedInputStreamProviderOSX.h"
#include "vorlund/framework/network/iphone/OSXNetworkDevice.h"
#include "vorlund/framework/opengl/GLContext.h"
#include "vorlund/framework/opengl/iphone/IPhoneOpenGLDevice.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDriver.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

namespace vorlund {
namespace {

constexpr int32_t resourceBlockSize = 1024;
constexpr const char *uniqueIdentifierKey = "M_UNIQUEIDENTIFIER";
constexpr const char *defaultLanguage = "en";
constexpr const char *temporaryFilePrefix = "XXXXXXX-";
constexpr std::size_t padSuffixPlace = 4; // ".png": "-pad" goes before the extension
constexpr const char *padInfix = "-pad";
constexpr const char *source = "vorlund/framework/environment/iphone";

// Texture pixel formats (the GLTexture pixelFormat values).
enum PixelFormat : int32_t { rgba = 0, luminanceAlpha = 1, luminance = 2, alpha = 3 };

// The layout of a pixel format; nothing for an unknown one.
std::optional<platform::PixelLayout> layoutOf(int32_t pixelFormat) {
    switch (pixelFormat) {
    case rgba:
        return platform::PixelLayout::premultipliedRgba;
    case luminanceAlpha:
        return platform::PixelLayout::luminanceAlpha;
    case luminance:
        return platform::PixelLayout::luminance;
    case alpha:
        return platform::PixelLayout::alpha;
    default:
        return std::nullopt;
    }
}

// The bundle image of the name (its "-pad" variant first on a pad) decoded into the layout at
// the memory the destination gives; false when neither file is a readable image.
bool readImage(const std::string &name, bool pad, platform::PixelLayout layout,
               const platform::PngFile::Destination &destination) {
    const platform::Bundle *bundle = platform::Bundle::main();
    if (!bundle) {
        return false;
    }
    if (pad && name.size() >= padSuffixPlace) {
        std::string padName = name;
        padName.insert(name.size() - padSuffixPlace, padInfix);
        if (platform::readBundleImage(*bundle, padName, layout, destination)) {
            return true;
        }
    }
    return platform::readBundleImage(*bundle, name, layout, destination);
}

} // namespace

void IPhoneApplicationContext::createPreferencesDevice() {
    preferencesDeviceHolder() =
        MSimpleSharedPointer<preferences::PreferencesDevice>(new preferences::OSXPreferencesDevice(
            MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext),
            platform::PlistUserDefaults::standard(),
            platform::NotificationCenterImpl::defaultCenter()));
}

void IPhoneApplicationContext::createNetworkDevice() {
    network::NetworkDevice::networkDeviceHolder() =
        MSimpleSharedPointer<network::NetworkDevice>(new network::OSXNetworkDevice(
            MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext)));
}

void IPhoneApplicationContext::createOpenGLDevice() {
    MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
    models::buildGLDrawModel(store);
    // The parent of every window; the store gives it a new identifier. Nobody listens yet.
    opengl::GLContext context(Reference(), 0);
    store->put(context);
    // Lives until the process ends: the holder does not own it. The holder is filled only once
    // the device is complete, so a failed construction leaves it as it was.
    auto device = std::make_unique<opengl::IPhoneOpenGLDevice>(
        MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext));
    device->setStore(store);
    opengl::OpenGLDevice::openGLDeviceHolder() =
        MSimpleSharedPointer<opengl::OpenGLDevice>::nonOwning(device.release());
}

void IPhoneApplicationContext::createSensorDevice() {
    MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
    models::buildSensorModel(store);
    const platform::motion::SensorSources sources = platform::motion::chosenSensorSources();
    // Lives until the process ends: the holder does not own it.
    auto *device = new sensor::IPhoneSensorDevice(
        MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext),
        std::make_unique<sensor::IPhoneSensorDriver>(sources.motion, sources.location,
                                                     &platform::RunLoop::postToMain));
    sensor::SensorDevice::sensorDeviceHolder() =
        MSimpleSharedPointer<sensor::SensorDevice>::nonOwning(device);
    device->setStore(store);
}

MStringCRef IPhoneApplicationContext::getDeviceType() {
    return platform::deviceIdiom() == platform::DeviceIdiom::pad ? L"Pad" : L"Phone";
}

MStringCRef IPhoneApplicationContext::getLocalizedString(const MStringCRef &key) {
    const platform::Bundle *bundle = platform::Bundle::main();
    const std::string text = key.toUtf8();
    return MStringCRef::fromUtf8(bundle ? bundle->localizedString(text, "", "") : text);
}

MStringCRef IPhoneApplicationContext::getLanguage() {
    const std::vector<std::string> languages = platform::preferredLanguages();
    return MStringCRef::fromUtf8(languages.empty() ? defaultLanguage
                                                   : platform::languageCodeOfTag(languages[0]));
}

MStringCRef IPhoneApplicationContext::getDeviceModel() {
    return MStringCRef::fromUtf8(platform::HardwareFacts().modelName());
}

MStringCRef IPhoneApplicationContext::getCPUDescription() {
    const platform::Outcome<std::uint64_t> frequency =
        platform::HardwareFacts().processorFrequency();
    if (!frequency) {
        std::fprintf(stderr, "getting cpu frequency: %s\n", frequency.error().c_str());
    }
    return MStringCRef::fromUtf8(
        processorDescription(processorFamilyName(std::nullopt), frequency ? frequency.value() : 0));
}

MStringCRef IPhoneApplicationContext::getOSVersion() {
    const platform::SystemVersion system = platform::systemVersion();
    return MStringCRef::fromUtf8(system.name + " " + system.version);
}

MStringCRef IPhoneApplicationContext::getUniqueIdentifier() {
    // The user defaults lock each read and write, not a read followed by a write.
    static std::mutex creationMutex;
    std::lock_guard lock(creationMutex);
    platform::UserDefaults &defaults = platform::PlistUserDefaults::standard();
    if (std::optional<std::string> stored = defaults.stringForKey(uniqueIdentifierKey)) {
        return MStringCRef::fromUtf8(*stored);
    }
    const std::string identifier = platform::makeRandomUuidText();
    defaults.setString(uniqueIdentifierKey, identifier);
    return MStringCRef::fromUtf8(identifier);
}

std::uint64_t IPhoneApplicationContext::getPhysicalMemory() {
    return platform::HardwareFacts::physicalMemory();
}

bool IPhoneApplicationContext::hasCamera() {
    return platform::HardwareFacts().hasVideoCapture();
}

MStringCRef IPhoneApplicationContext::createTemporaryFilePath(const MStringCRef &name) {
    const platform::Outcome<std::filesystem::path> folder =
        platform::PrivateTemporaryFolder::forApplication(platform::Bundle::mainIdentifier());
    if (!folder) {
        platform::systemLog(platform::LogLevel::error, "no private temporary folder: %s",
                            folder.error().c_str());
        return {};
    }
    return MStringCRef::fromUtf8((folder.value() / (temporaryFilePrefix + name.toUtf8())).string());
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

MBytesCRef IPhoneApplicationContext::loadImage(int32_t pixelFormat, const MStringCRef &name,
                                               int32_t &width, int32_t &height, float, float) {
    // An unknown format is refused only for an image that exists, so that one is decoded first.
    const std::optional<platform::PixelLayout> layout = layoutOf(pixelFormat);
    MSimpleVector<char> pixels;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    // The pixels are decoded into the vector the bytes then hold, in the layout asked for.
    const auto destination = [&](int decodedWidth, int decodedHeight, std::size_t byteCount) {
        imageWidth = decodedWidth;
        imageHeight = decodedHeight;
        pixels = MSimpleVector<char>::withLength(static_cast<uint32_t>(byteCount));
        return reinterpret_cast<std::uint8_t *>(pixels.data());
    };
    if (!readImage(name.toUtf8(), getDeviceType() == MStringCRef(L"Pad"),
                   layout.value_or(platform::PixelLayout::premultipliedRgba), destination)) {
        return {};
    }
    if (!layout) {
        throw MetaStoreException(MStringCRef("unknown pixel format"), source, 717);
    }
    width = imageWidth;
    height = imageHeight;
    return MBytesCRef(std::move(pixels));
}

} // namespace vorlund
