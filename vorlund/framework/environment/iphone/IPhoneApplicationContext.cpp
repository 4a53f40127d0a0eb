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
#include "platform/log/SystemLog.h"
#include "platform/motion/SensorSources.h"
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

#include <cassert>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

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

// Premultiplied colour bytes in, in single precision as the renderer's textures were made.
std::uint8_t luminanceOf(const std::uint8_t *pixel) {
    const float value =
        (static_cast<float>(pixel[0]) * 0.299f + static_cast<float>(pixel[1]) * 0.587f) +
        static_cast<float>(pixel[2]) * 0.114f;
    return static_cast<std::uint8_t>(value);
}

// Packs the RGBA pixels in place into the format, front to back: every packed pixel lands at or
// before the pixel it is made from, so no source is overwritten before it is read. Returns the
// bytes per packed pixel; throws for an unknown format.
std::size_t packPixels(int32_t pixelFormat, std::uint8_t *bytes, std::size_t pixelCount) {
    switch (pixelFormat) {
    case rgba:
        return 4;
    case luminanceAlpha:
        for (std::size_t index = 0; index < pixelCount; ++index) {
            const std::uint8_t *pixel = bytes + 4 * index;
            const std::uint8_t pixelAlpha = pixel[3];
            bytes[2 * index] = luminanceOf(pixel);
            bytes[2 * index + 1] = pixelAlpha;
        }
        return 2;
    case luminance:
        for (std::size_t index = 0; index < pixelCount; ++index) {
            bytes[index] = luminanceOf(bytes + 4 * index);
        }
        return 1;
    case alpha:
        for (std::size_t index = 0; index < pixelCount; ++index) {
            bytes[index] = bytes[4 * index + 3];
        }
        return 1;
    default:
        throw MetaStoreException(MStringCRef("unknown pixel format"), source, 717);
    }
}

std::optional<platform::RgbaImage> readImage(const std::string &name, bool pad) {
    const platform::Bundle *bundle = platform::Bundle::main();
    if (!bundle) {
        return std::nullopt;
    }
    if (pad && name.size() >= padSuffixPlace) {
        std::string padName = name;
        padName.insert(name.size() - padSuffixPlace, padInfix);
        if (auto image = platform::readBundleImage(*bundle, padName)) {
            return image;
        }
    }
    return platform::readBundleImage(*bundle, name);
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
    // "auto" always finds a source.
    const auto sources = platform::motion::openSensorSources("auto").value();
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
    std::optional<platform::RgbaImage> image =
        readImage(name.toUtf8(), getDeviceType() == MStringCRef(L"Pad"));
    if (!image) {
        return {};
    }
    width = image->width();
    height = image->height();
    const std::size_t pixelCount =
        static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height());
    assert(image->byteCount() == pixelCount * platform::RgbaImage::bytesPerPixel);
    const std::size_t bytesPerPixel = packPixels(pixelFormat, image->bytes(), pixelCount);
    const auto *packed = reinterpret_cast<const char *>(image->bytes());
    return MBytesCRef(packed, pixelCount * bytesPerPixel);
}

} // namespace vorlund
