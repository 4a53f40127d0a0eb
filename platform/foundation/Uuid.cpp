// libuuid draws the random bits from the kernel's generator.
#include "platform/foundation/Uuid.h"

#include <uuid/uuid.h>

namespace platform {

std::string makeRandomUuidText() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

} // namespace platform
