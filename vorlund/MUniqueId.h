// The framework's 64-bit identifier: model keys, object instance ids and preference ids.
#pragma once

#include <cstdint>

namespace vorlund {

using MUniqueId = int64_t;

} // namespace vorlund
