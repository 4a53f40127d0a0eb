/*
 * Checks that MetaStoreException keeps the code, path, line and message it is built from, whether
 * built from a code alone or from a message, and that XMLStreamException keeps its message.
 */
#include "vorlund/MetaStoreException.h"
#include "vorlund/xml/XMLStreamException.h"

#include <gtest/gtest.h>

using namespace vorlund;

namespace {

TEST(MetaStoreExceptionTest, CodeOnlyErrorCarriesTheEmptyMessage) {
    MetaStoreException error(MetaStoreException::transactionFinished,
                             "vorlund/metaobject/impl/TransactionImpl", 149);
    EXPECT_EQ(error.code(), 0x40000026);
    EXPECT_EQ(error.line(), 149);
    EXPECT_EQ(error.message(), MStringCRef());
    // Equality alone is not enough: the code-only error's message must share its payload with a
    // default MStringCRef, so it owns no text of its own.
    EXPECT_TRUE(error.message().sharesPayloadWith(MStringCRef()));
    EXPECT_EQ(error.describe(), "0x40000026 at vorlund/metaobject/impl/TransactionImpl:149");
}

TEST(MetaStoreExceptionTest, MessageErrorKeepsTheWholePath) {
    const char *path = "vorlund/framework/opengl/drivers/iphone/IPhoneOpenGLDevice";
    try {
        throw MetaStoreException(MStringCRef("window creation not supported"), path, 83);
    } catch (const MetaStoreException &error) {
        // An error built from a message takes code 0x80000000. Casting to uint32_t compares it as
        // unsigned, whatever type code() returns.
        EXPECT_EQ(static_cast<uint32_t>(error.code()), 0x80000000u);
        EXPECT_EQ(error.path(), path);
        EXPECT_EQ(error.message().text(), L"window creation not supported");
    }
}

TEST(XMLStreamExceptionTest, CarriesItsMessage) {
    XMLStreamException error(MStringCRef("unexpected end of document"));
    EXPECT_EQ(error.message().toUtf8(), "unexpected end of document");
}

} // namespace
