// A cell's colspan and rowspan read as browsers read them (the rules for whole numbers: white
// space, a sign, digits, anything after them ignored), held between 1 and the largest span.
#include "platform/web/TableCellElement.h"

#include <gtest/gtest.h>

#include <optional>

using platform::web::TableCellElement;

namespace {

TEST(TableCellElementTest, SpansAreHeldBetweenOneAndTheLargest) {
    const struct {
        const char *value;
        std::optional<int> span;
    } cases[] = {
        {"2147483647", 1000},
        {"99999999999999999999999", 1000},
        {"1001", 1000},
        {"1000", 1000},
        {" 12 columns", 12},
        {"0", 1},
        {"-5", 1},
        {"-99999999999999999999999", 1},
        {"+3", 3},
        // No number: litehtml's own reading (one column) stands.
        {"", std::nullopt},
        {"wide", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TableCellElement::spanOf(c.value, 1000), c.span) << '"' << c.value << '"';
    }
}

} // namespace
