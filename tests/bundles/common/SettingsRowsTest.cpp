// The settings page as a 320-point phone shows it, in every language of the settings bundle:
// each row's title shows whole beside its switch or beside each value it can take, and a title
// and its value read differently from their first word on, so that neither is mistaken for the
// other when the row is read at a glance.
#include "app/resources/BundleNames.h"
#include "platform/bundle/StringTable.h"
#include "platform/ui/SettingsPage.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextMetrics.h"
#include "tests/bundles/common/BundleTestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using platform::ui::SettingsEntry;
using platform::ui::TableViewCell;

constexpr double phoneWidth = 320;

std::string firstWord(const std::string &text) {
    return text.substr(0, text.find(' '));
}

// The width the text needs in a cell's label.
double widthOf(TableViewCell &cell, const std::string &text) {
    const platform::ui::Label &label = cell.textLabel();
    return platform::ui::measureText(text, label.fontSize(), label.fontWeight()).width;
}

TEST(SettingsRowsTest, EveryRowShowsItsTitleAndEachValueWholeAtPhoneWidth) {
    const std::filesystem::path settings = bundletest::common / BundleNames::settingsBundle;
    const std::string table = BundleNames::settingsTable;
    const std::vector<SettingsEntry> page =
        platform::ui::readSettingsPage(settings / (table + ".plist"));
    ASSERT_FALSE(page.empty());
    for (const char *language : BundleNames::languages) {
        const platform::StringTable strings = platform::StringTable::read(
            settings / (std::string(language) + ".lproj") / (table + ".strings"));
        const auto text = [&](const std::string &key) {
            const std::string *found = strings.find(key);
            return found ? *found : key;
        };
        for (const SettingsEntry &entry : page) {
            if (entry.type == SettingsEntry::Type::group) {
                continue;
            }
            const std::string title = text(entry.title);
            SCOPED_TRACE(std::string(language) + ": " + title);
            const auto made = std::make_shared<TableViewCell>("Setting");
            TableViewCell &cell = *made;
            if (entry.type != SettingsEntry::Type::toggle) {
                cell.setAccessoryType(TableViewCell::Accessory::disclosureIndicator);
            }
            cell.setFrame({{0, 0}, {phoneWidth, 44}});
            cell.textLabel().setText(title);
            if (entry.type == SettingsEntry::Type::toggle) {
                // The switch sits at the row's end, inset as the title is; the title ends
                // before it.
                cell.layoutIfNeeded();
                const double room = cell.contentView()->frame().size.width -
                                    2 * TableViewCell::textInset - platform::ui::Switch::size.width;
                EXPECT_LE(widthOf(cell, title), room);
                continue;
            }
            for (const std::string &valueKey : entry.titles) {
                const std::string value = text(valueKey);
                SCOPED_TRACE(value);
                cell.detailTextLabel().setText(value);
                cell.setNeedsLayout();
                cell.layoutIfNeeded();
                EXPECT_GE(cell.textLabel().frame().size.width, widthOf(cell, title))
                    << "the title is shortened";
                EXPECT_GE(cell.detailTextLabel().frame().size.width, widthOf(cell, value))
                    << "the value is shortened";
                EXPECT_NE(firstWord(title), firstWord(value));
            }
            if (entry.titles.empty()) {
                cell.layoutIfNeeded();
                EXPECT_GE(cell.textLabel().frame().size.width, widthOf(cell, title));
            }
        }
    }
}

} // namespace
