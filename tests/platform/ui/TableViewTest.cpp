#include "platform/ui/TableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::RgbaImage;
using Pixel = RgbaImage::Pixel;
using testsupport::closeTo;

namespace {

// Sections of numbered rows ("s.r"), counting the cells it makes and hearing what the table
// tells its delegate. Changes to the rows are the test's, as a controller makes them.
class NumberedRows : public TableViewDataSource, public TableViewDelegate {
public:
    explicit NumberedRows(std::vector<int> rows) : rows(std::move(rows)) {}

    int numberOfSectionsInTableView(TableView &) override { return static_cast<int>(rows.size()); }
    int numberOfRowsInSection(TableView &, int section) override {
        return rows[static_cast<std::size_t>(section)];
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView &table,
                                                         IndexPath indexPath) override {
        std::shared_ptr<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = std::make_shared<TableViewCell>("Cell");
            ++cellsMade;
        }
        cell->textLabel().setText(std::to_string(indexPath.section) + "." +
                                  std::to_string(indexPath.row));
        cell->setAccessoryType(disclosure ? TableViewCell::Accessory::disclosureIndicator
                                          : TableViewCell::Accessory::none);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView &, int section) override {
        return section < static_cast<int>(headers.size()) ? headers[section]
                                                          : std::optional<std::string>();
    }
    std::optional<std::string> titleForFooterInSection(TableView &, int section) override {
        return section < static_cast<int>(footers.size()) ? footers[section]
                                                          : std::optional<std::string>();
    }
    std::vector<std::string> sectionIndexTitlesForTableView(TableView &) override {
        return indexTitles;
    }
    bool canEditRowAtIndexPath(TableView &, IndexPath) override { return true; }
    void commitEditingStyle(TableView &table, TableViewCellEditingStyle style,
                            IndexPath indexPath) override {
        log.push_back("commit " + path(indexPath));
        if (style == TableViewCellEditingStyle::remove) {
            --rows[static_cast<std::size_t>(indexPath.section)];
            table.deleteRowsAtIndexPaths({indexPath}, TableViewRowAnimation::fade);
        }
    }
    void didSelectRowAtIndexPath(TableView &, IndexPath indexPath) override {
        log.push_back("select " + path(indexPath));
    }
    void didDeselectRowAtIndexPath(TableView &, IndexPath indexPath) override {
        log.push_back("deselect " + path(indexPath));
    }

    static std::string path(IndexPath indexPath) {
        return std::to_string(indexPath.section) + "." + std::to_string(indexPath.row);
    }

    std::vector<int> rows;
    std::vector<std::optional<std::string>> headers;
    std::vector<std::optional<std::string>> footers;
    std::vector<std::string> indexTitles;
    bool disclosure = false;
    int cellsMade = 0;
    std::vector<std::string> log;
};

// A 320 x 480 table filling a window without a surface.
class TableViewTest : public ::testing::Test {
protected:
    void show(std::vector<int> rows, TableViewStyle style = TableViewStyle::plain) {
        _rows = std::make_unique<NumberedRows>(std::move(rows));
        _table = std::make_shared<TableView>(Rect{{0, 0}, {320, 480}}, style);
        _table->setDataSource(_rows.get());
        _table->setDelegate(_rows.get());
        _window.rootView()->addSubview(_table);
        _table->layoutIfNeeded();
    }

    void touch(std::vector<std::pair<Touch::Phase, Point>> steps) {
        for (const auto &[phase, point] : steps) {
            _window.handleTouches(phase, {{1, point}}, _time += 0.05);
        }
        _table->layoutIfNeeded();
    }
    void tap(Point point) { touch({{Touch::Phase::began, point}, {Touch::Phase::ended, point}}); }

    std::size_t cellSubviews() const {
        return static_cast<std::size_t>(
            std::count_if(_table->subviews().begin(), _table->subviews().end(), [](auto &view) {
                return dynamic_cast<TableViewCell *>(view.get()) != nullptr;
            }));
    }

    Window _window{{320, 480}, 1, nullptr};
    std::unique_ptr<NumberedRows> _rows;
    std::shared_ptr<TableView> _table;
    double _time = 0;
};

// 480 points of 44-point rows: 11 rows fill the table, and one more is cut in two while it
// scrolls. Scrolling through 1,000 rows by wheel, then back by drags, makes no more cells.
TEST_F(TableViewTest, ScrollingThroughAThousandRowsMakesNoMoreCellsThanFitPlusOne) {
    show({1000});
    const int fit = static_cast<int>(std::ceil(480.0 / TableView::defaultRowHeight));
    const double end = 1000 * TableView::defaultRowHeight - 480;
    while (_table->contentOffset().y < end) {
        _window.handleWheel({100, 100}, 0, 17); // an odd step, to cut rows at all heights
        _table->layoutIfNeeded();
        ASSERT_LE(cellSubviews(), static_cast<std::size_t>(fit + 1));
        ASSERT_EQ(cellSubviews(), _table->visibleCells().size());
    }
    EXPECT_EQ(_table->contentOffset().y, end); // kept within the content
    EXPECT_TRUE(_table->cellForRowAtIndexPath({0, 999}));
    EXPECT_FALSE(_table->cellForRowAtIndexPath({0, 0}));
    for (int drag = 0; drag < 200 && _table->contentOffset().y > 0; ++drag) {
        touch({{Touch::Phase::began, {100, 100}},
               {Touch::Phase::moved, {100, 200}},
               {Touch::Phase::moved, {100, 400}},
               {Touch::Phase::ended, {100, 400}}});
    }
    EXPECT_EQ(_table->contentOffset().y, 0);
    EXPECT_EQ(_table->cellForRowAtIndexPath({0, 0})->textLabel().text(), "0.0");
    EXPECT_LE(_rows->cellsMade, fit + 1);
    EXPECT_TRUE(_rows->log.empty()) << "a drag selected " << _rows->log.front();
}

TEST_F(TableViewTest, ATapSelectsItsRowAndDeselectsTheOneBefore) {
    show({3, 4});
    tap({100, 50});          // row 0.1
    tap({100, 3 * 44 + 20}); // row 1.0
    EXPECT_EQ(_rows->log, (std::vector<std::string>{"select 0.1", "deselect 0.1", "select 1.0"}));
    EXPECT_EQ(_table->indexPathForSelectedRow(), (IndexPath{1, 0}));
    EXPECT_TRUE(_table->cellForRowAtIndexPath({1, 0})->isSelected());
    EXPECT_FALSE(_table->cellForRowAtIndexPath({0, 1})->isSelected());
    // A row that does not exist is not selected; the selection stays.
    _table->selectRowAtIndexPath(IndexPath{1, 4}, true, TableViewScrollPosition::middle);
    _table->selectRowAtIndexPath(IndexPath{2, 0}, true, TableViewScrollPosition::middle);
    EXPECT_EQ(_table->indexPathForSelectedRow(), (IndexPath{1, 0}));
}

TEST_F(TableViewTest, SelectingScrolledToTheMiddleCentresTheRow) {
    show({100});
    _table->selectRowAtIndexPath(IndexPath{0, 50}, true, TableViewScrollPosition::middle);
    EXPECT_EQ(_table->contentOffset().y, 50 * 44 + 22 - 240);
    _table->selectRowAtIndexPath(IndexPath{0, 1}, true, TableViewScrollPosition::middle);
    EXPECT_EQ(_table->contentOffset().y, 0); // no further than the top
}

// A batch of updates, with the data source already changed: the selection follows its row,
// and a selection asked for inside the batch (as a controller that keeps its selection does)
// applies to the rows after it.
TEST_F(TableViewTest, ABatchMovesTheSelectionWithItsRowAndKeepsTheDelegatesSelection) {
    struct Case {
        const char *what;
        IndexPath selected;
        std::function<void(TableView &, NumberedRows &)> batch;
        std::optional<IndexPath> expected;
    };
    const std::vector<Case> cases = {
        {"a row inserted above",
         {0, 5},
         [](TableView &table, NumberedRows &rows) {
             ++rows.rows[0];
             table.insertRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::fade);
         },
         IndexPath{0, 6}},
        {"a row deleted above",
         {0, 5},
         [](TableView &table, NumberedRows &rows) {
             --rows.rows[0];
             table.deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::fade);
         },
         IndexPath{0, 4}},
        {"the selected row deleted",
         {0, 3},
         [](TableView &table, NumberedRows &rows) {
             --rows.rows[0];
             table.deleteRowsAtIndexPaths({{0, 3}}, TableViewRowAnimation::fade);
         },
         std::nullopt},
        {"the selected row 3 deleted, the row above selected in the batch",
         {0, 3},
         [](TableView &table, NumberedRows &rows) {
             table.beginUpdates();
             --rows.rows[0];
             table.deleteRowsAtIndexPaths({{0, 3}}, TableViewRowAnimation::fade);
             table.selectRowAtIndexPath(IndexPath{0, 2}, false, TableViewScrollPosition::none);
             table.endUpdates();
         },
         IndexPath{0, 2}},
        {"the selected row 0 deleted, row 0 selected again in the batch",
         {0, 0},
         [](TableView &table, NumberedRows &rows) {
             table.beginUpdates();
             --rows.rows[0];
             table.deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::fade);
             table.selectRowAtIndexPath(IndexPath{0, 0}, false, TableViewScrollPosition::none);
             table.endUpdates();
             // The row that followed is now row 0.
             EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->textLabel().text(), "0.0");
         },
         IndexPath{0, 0}},
        {"moved: deleted and inserted in one batch",
         {0, 1},
         [](TableView &table, NumberedRows &) {
             table.beginUpdates();
             table.deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::fade);
             table.insertRowsAtIndexPaths({{1, 2}}, TableViewRowAnimation::fade);
             table.selectRowAtIndexPath(IndexPath{1, 2}, false, TableViewScrollPosition::none);
             table.endUpdates();
         },
         IndexPath{1, 2}},
        {"a section deleted above",
         {1, 2},
         [](TableView &table, NumberedRows &rows) {
             rows.rows.erase(rows.rows.begin());
             table.deleteSections({0}, TableViewRowAnimation::fade);
         },
         IndexPath{0, 2}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        if (_table) {
            _table->removeFromSuperview();
        }
        show({6, 6});
        _table->selectRowAtIndexPath(testCase.selected, false, TableViewScrollPosition::none);
        testCase.batch(*_table, *_rows);
        EXPECT_EQ(_table->indexPathForSelectedRow(), testCase.expected);
        for (const std::shared_ptr<TableViewCell> &cell : _table->visibleCells()) {
            EXPECT_EQ(cell->isSelected(),
                      testCase.expected &&
                          cell == _table->cellForRowAtIndexPath(*testCase.expected));
        }
    }
}

// Dragging a row to the left shows its delete button; a tap on it commits the deletion with
// the row's index path, and the data source takes the row out.
TEST_F(TableViewTest, ADeleteCommitReachesTheDataSourceWithTheIndexPath) {
    show({5});
    touch({{Touch::Phase::began, {250, 2 * 44 + 20}},
           {Touch::Phase::moved, {200, 2 * 44 + 22}},
           {Touch::Phase::ended, {200, 2 * 44 + 22}}});
    ASSERT_EQ(_table->rowShowingDelete(), (IndexPath{0, 2}));
    tap({300, 2 * 44 + 20});
    EXPECT_EQ(_rows->log, (std::vector<std::string>{"commit 0.2"}));
    EXPECT_EQ(_table->numberOfRowsInSection(0), 4);
    EXPECT_FALSE(_table->rowShowingDelete());
    EXPECT_EQ(_table->cellForRowAtIndexPath({0, 2})->textLabel().text(), "0.2");
}

TEST_F(TableViewTest, AnIndexTitleScrollsToItsSection) {
    show({20, 20, 20});
    _rows->indexTitles = {"A", "B", "C"};
    _table->reloadData();
    _table->layoutIfNeeded();
    tap({315, 240}); // "B", in the middle third of the right edge
    EXPECT_EQ(_table->contentOffset().y, 20 * 44);
    EXPECT_TRUE(_rows->log.empty());
}

// An update that does not match the data source is reported and shows the data source's rows.
TEST_F(TableViewTest, AnUpdateThatDoesNotMatchTheDataSourceShowsWhatItSays) {
    show({5});
    _rows->rows[0] = 7;
    _table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::automatic);
    EXPECT_EQ(_table->numberOfRowsInSection(0), 7);
    EXPECT_EQ(_table->visibleCells().size(), 7u);
}

// A table laid out before its final width (as a screen's table is before the screen is
// placed) measures its footers again at the width it is shown with.
TEST_F(TableViewTest, FootersAreMeasuredAtTheWidthTheTableEndsWith) {
    const std::string footer = "Device motion separates gravity from the movement of the device.";
    show({2, 1}, TableViewStyle::grouped);
    _rows->footers = {footer, std::nullopt};
    _table->reloadData();
    _table->layoutIfNeeded();
    const Rect wide = _table->rectForFooterInSection(0);

    _table->setFrame({{0, 0}, {40, 480}});
    _table->reloadData();
    _table->layoutIfNeeded();
    ASSERT_GT(_table->rectForFooterInSection(0).size.height, wide.size.height);

    _table->setFrame({{0, 0}, {320, 480}});
    _table->layoutIfNeeded();
    EXPECT_EQ(_table->rectForFooterInSection(0), wide);
    EXPECT_EQ(_table->rectForRowAtIndexPath({1, 0}).top(),
              wide.bottom() + 18); // the next section's header follows at once
}

// A grouped table in a 320 x 400 window: a titled section of three rows with disclosure
// indicators and a footer of two lines, then an untitled section of one row.
TEST(TableViewPictureTest, DrawsAGroupedTableWithHeadersFootersAndDisclosures) {
    const std::unique_ptr<Window> opened = testsupport::openOffscreenWindow({320, 400});
    ASSERT_TRUE(opened);
    Window &window = *opened;
    NumberedRows rows({3, 1});
    rows.headers = {"Localization Sections", std::nullopt};
    rows.footers = {"You can define your own app localization and labels inside this app!",
                    std::nullopt};
    rows.disclosure = true;
    auto table = std::make_shared<TableView>(Rect{{0, 0}, {320, 400}}, TableViewStyle::grouped);
    table->setDataSource(&rows);
    window.rootView()->addSubview(table);
    const RgbaImage image = testsupport::drawnFrame(window);
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "table-grouped.png"));

    const Rect firstRow = table->rectForRowAtIndexPath({0, 0});
    const Rect footer = table->rectForFooterInSection(0);
    const Rect lastRow = table->rectForRowAtIndexPath({1, 0});
    EXPECT_EQ(firstRow.top(), 38);
    EXPECT_GE(footer.size.height, 2 * 13 + 16) << "the footer wraps onto two lines";
    const Pixel white{255, 255, 255, 255};
    const Pixel grouped{240, 240, 245, 255};
    auto at = [&](double x, double y) { return image.pixel(int(x), int(y)); };
    EXPECT_TRUE(closeTo(at(200, firstRow.top() + 3), white));
    EXPECT_TRUE(closeTo(at(200, 10), grouped));
    EXPECT_TRUE(closeTo(at(200, lastRow.top() - 3), grouped));
    EXPECT_TRUE(closeTo(at(200, lastRow.top() + 3), white));
    EXPECT_TRUE(closeTo(at(200, lastRow.bottom() + 3), grouped));
    // Dark text in the header and the footer, the grey chevron in each row's accessory place.
    auto countIn = [&](Rect rect, auto matches) {
        int count = 0;
        for (int y = int(rect.top()); y < int(rect.bottom()); ++y) {
            for (int x = int(rect.left()); x < int(rect.right()); ++x) {
                count += matches(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return count;
    };
    auto darkText = [](Pixel p) { return p.red < 160 && p.green < 160; };
    auto chevron = [](Pixel p) { return p.blue < 225 && p.blue > 150 && p.blue >= p.red; };
    EXPECT_GT(countIn(table->rectForHeaderInSection(0), darkText), 20);
    EXPECT_GT(countIn({{0, footer.top()}, {320, footer.size.height / 2}}, darkText), 20);
    EXPECT_GT(countIn({{0, footer.centre().y}, {320, footer.size.height / 2}}, darkText), 20);
    for (int row = 0; row < 3; ++row) {
        const Rect rect = table->rectForRowAtIndexPath({0, row});
        EXPECT_GT(countIn({{290, rect.top()}, {30, rect.size.height}}, chevron), 5) << row;
    }
    EXPECT_EQ(countIn({{290, lastRow.bottom()}, {30, 400 - lastRow.bottom()}}, chevron), 0);
}

// The controller feeds its own table, loads the rows when it first appears, and clears the
// selection when it appears again.
class TwoRows : public TableViewController {
public:
    TwoRows() : TableViewController(TableViewStyle::grouped) {}
    int numberOfRowsInSection(TableView &, int) override { return 2; }
};

TEST(TableViewControllerTest, LoadsOnAppearingAndClearsTheSelectionWhenBack) {
    Window window({320, 480}, 1, nullptr);
    auto controller = std::make_shared<TwoRows>();
    window.setRootViewController(controller);
    TableView &table = controller->tableView();
    table.layoutIfNeeded();
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(table.visibleCells().size(), 2u);
    table.selectRowAtIndexPath(IndexPath{0, 1}, false, TableViewScrollPosition::none);
    controller->beginAppearanceTransition(false, false);
    controller->endAppearanceTransition();
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();
    EXPECT_FALSE(table.indexPathForSelectedRow());
    window.setRootViewController(nullptr);
}

// A row's title and value share its width: whole where both fit, else the one that fits in
// half the row stays whole and the other takes the rest, else half each.
TEST(TableViewCellTest, ATitleAndItsValueShareTheRow) {
    const struct {
        const char *what;
        double title, value;
        double expectedTitle, expectedValue;
    } cases[] = {
        {"both fit", 100, 80, 100, 80},
        {"both fit exactly", 150, 102, 150, 102},
        {"a short title keeps its width", 60, 250, 60, 192},
        {"a short value keeps its width", 250, 60, 192, 60},
        {"both long: half each", 160, 180, 126, 126},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // 260 points for both, 8 between them.
        const TableViewCell::RowShare share = TableViewCell::shareRow(260, c.title, c.value, 8);
        EXPECT_DOUBLE_EQ(share.title, c.expectedTitle);
        EXPECT_DOUBLE_EQ(share.value, c.expectedValue);
    }
}

} // namespace
