// One attribute of a tag read by the XML pull parser, its entities already replaced.
#pragma once

#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MStringCRef.h"

namespace vorlund {

struct XMLAttribute {
    MIdentifierCRef name;
    MStringCRef value;
};

} // namespace vorlund
