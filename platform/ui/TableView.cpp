// Table views: section geometry from the data source, the cells on screen and the reuse pool,
// selection, batched updates, the delete button, drag and wheel scrolling.
//
// Sections: geometry | cells on screen | scrolling | selection | updates | editing | touches
#include "platform/ui/TableView.h"

#include "platform/log/SystemLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform::ui {

namespace {

// Sizes of the section title text; the footer size also decides footer heights.
constexpr float headerTextSize = 14;
constexpr float footerTextSize = 13;
// Horizontal inset of section titles on each side, which also narrows the width footers wrap to.
constexpr double titleInset = 15;
constexpr double deleteButtonWidth = 80;
// How far a touch moves before it scrolls (or, sideways, swipes) rather than taps.
constexpr double dragThreshold = 10;
// Leftward travel that turns a touch into a row swipe, provided it stayed within dragThreshold
// vertically.
constexpr double swipeThreshold = 30;
constexpr Colour groupedBackground{0.94f, 0.94f, 0.96f, 1};
constexpr Colour titleColour{0.43f, 0.43f, 0.45f, 1};

// The index titles, down the right edge of the table where it shows.
class SectionIndexView : public View {
public:
    std::vector<std::string> titles;

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override {
        if (titles.empty()) {
            return;
        }
        // Each title gets an equal band of the view's height: 10 titles over 300 points give bands
        // of 30, with title 3 centred at 105. tapIndexTitle maps taps by the same shares.
        const double step = frameInWindow.size.height / static_cast<double>(titles.size());
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const Size extent = canvas.measureText(titles[i], 11, FontWeight::bold);
            canvas.drawText({frameInWindow.centre().x - extent.width / 2,
                             frameInWindow.origin.y + step * (static_cast<double>(i) + 0.5) -
                                 extent.height / 2},
                            titles[i], 11, FontWeight::bold, Colour{0, 0.48f, 1, 1}, alpha);
        }
    }
};

} // namespace

// The default delegate gives every row the table's default height.
double TableViewDelegate::heightForRowAtIndexPath(TableView &, IndexPath) {
    return TableView::defaultRowHeight;
}

TableView::TableView(const Rect &frame, TableViewStyle style) : View(frame), _style(style) {
    setBackgroundColour(style == TableViewStyle::grouped ? groupedBackground : Colour{1, 1, 1, 1});
    setClipsToBounds(true);
}

TableView::~TableView() = default;

// --- geometry

double TableView::contentWidth() const {
    // Rows, titles and footer wrapping use this width, which leaves room for the index strip when
    // the data source gives index titles.
    return frame().size.width - (_indexTitles.empty() ? 0 : indexWidth);
}

double TableView::rowHeight(IndexPath indexPath) const {
    // Without a delegate every row has the default height.
    return _delegate != nullptr
               ? _delegate->heightForRowAtIndexPath(const_cast<TableView &>(*this), indexPath)
               : defaultRowHeight;
}

double TableView::headerHeight(const std::optional<std::string> &title) const {
    // Grouped sections keep an 18-point gap even without a title; plain ones take none.
    if (_style == TableViewStyle::grouped) {
        return title ? 38 : 18;
    }
    return title ? 28 : 0;
}

double TableView::footerHeight(const std::optional<std::string> &title) const {
    // The footer adds 8 points of margin above and below its wrapped lines, which
    // placeSectionTitles takes back out. Example: two lines give 2 × lineHeight + 16.
    if (!title) {
        return _style == TableViewStyle::grouped ? 18 : 0;
    }
    const std::size_t lines =
        wrapText(*title, footerTextSize, FontWeight::regular, contentWidth() - 2 * titleInset)
            .size();
    return static_cast<double>(lines) * lineHeight(footerTextSize, FontWeight::regular) + 16;
}

// rowTops holds each row's top relative to the section, then the end of the last row, so it has
// rows + 1 entries. Example: a 28-point header and two 44-point rows give {28, 72, 116}, and
// bottom is top + 116 + the footer height.
TableView::Section TableView::measureSection(int section, double top) const {
    TableView &self = const_cast<TableView &>(*this);
    Section measured;
    measured.top = top;
    measured.header = _dataSource->titleForHeaderInSection(self, section);
    measured.footer = _dataSource->titleForFooterInSection(self, section);
    measured.headerHeight = headerHeight(measured.header);
    // A negative count is taken as zero, which leaves only the header height in rowTops.
    const int rows = std::max(0, _dataSource->numberOfRowsInSection(self, section));
    double y = measured.headerHeight;
    for (int row = 0; row < rows; ++row) {
        measured.rowTops.push_back(y);
        y += rowHeight({section, row});
    }
    measured.rowTops.push_back(y);
    measured.footerHeight = footerHeight(measured.footer);
    measured.bottom = top + y + measured.footerHeight;
    return measured;
}

void TableView::measure() {
    _sections.clear();
    // Marked measured even with no data source, so layout does not measure again on every pass;
    // the width is kept for layout's width check.
    _measured = true;
    _measuredWidth = frame().size.width;
    if (_dataSource == nullptr) {
        return;
    }
    // Index titles come first because footer heights wrap to contentWidth, which depends on them.
    _indexTitles = _dataSource->sectionIndexTitlesForTableView(*this);
    const int count = std::max(0, _dataSource->numberOfSectionsInTableView(*this));
    double top = 0;
    for (int section = 0; section < count; ++section) {
        _sections.push_back(measureSection(section, top));
        // Sections stack with no gap: each starts at the previous one's bottom.
        top = _sections.back().bottom;
    }
}

int TableView::numberOfRowsInSection(int section) const {
    // An out-of-range section has no rows, so isValid rejects any path in it.
    if (section < 0 || section >= numberOfSections()) {
        return 0;
    }
    return static_cast<int>(_sections[static_cast<std::size_t>(section)].rowTops.size()) - 1;
}

bool TableView::isValid(IndexPath indexPath) const {
    return indexPath.row >= 0 && indexPath.row < numberOfRowsInSection(indexPath.section);
}

double TableView::contentHeight() const {
    return _sections.empty() ? 0 : _sections.back().bottom;
}

// In content coordinates, without the scroll offset; an invalid path gives an empty rect.
Rect TableView::rectForRowAtIndexPath(IndexPath indexPath) const {
    if (!isValid(indexPath)) {
        return {};
    }
    const Section &section = _sections[static_cast<std::size_t>(indexPath.section)];
    const auto row = static_cast<std::size_t>(indexPath.row);
    return {{0, section.top + section.rowTops[row]},
            {contentWidth(), section.rowTops[row + 1] - section.rowTops[row]}};
}

Rect TableView::rectForHeaderInSection(int section) const {
    // at() throws std::out_of_range for a section outside the measured ones.
    const Section &measured = _sections.at(static_cast<std::size_t>(section));
    return {{0, measured.top}, {contentWidth(), measured.headerHeight}};
}

Rect TableView::rectForFooterInSection(int section) const {
    const Section &measured = _sections.at(static_cast<std::size_t>(section));
    return {{0, measured.bottom - measured.footerHeight}, {contentWidth(), measured.footerHeight}};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const {
    // A point in the index strip or outside the table's width hits no row.
    if (point.x < 0 || point.x >= contentWidth()) {
        return std::nullopt;
    }
    for (std::size_t s = 0; s < _sections.size(); ++s) {
        const Section &section = _sections[s];
        if (point.y < section.top || point.y >= section.bottom) {
            continue;
        }
        const double y = point.y - section.top;
        // The first row whose end lies below the point.
        const auto end = std::upper_bound(section.rowTops.begin() + 1, section.rowTops.end(), y);
        // Example with rowTops {28, 72, 116}: y = 50 finds 72, row 0; y = 72 finds 116, row 1; y =
        // 116 finds nothing and lies in the footer; y = 10 lies in the header.
        if (end == section.rowTops.end() || y < section.rowTops.front()) {
            return std::nullopt; // in the header or the footer
        }
        return IndexPath{static_cast<int>(s), static_cast<int>(end - section.rowTops.begin()) - 1};
    }
    return std::nullopt;
}

// --- cells on screen

void TableView::reloadData() {
    // Cells go back to their pools first, so the data source can take them again as the new rows
    // are laid out; the delete button goes because its row may be gone.
    giveBackAll();
    hideDelete();
    measure();
    if (_selected && !isValid(*_selected)) {
        _selected.reset();
    }
    // Clamps the offset again to the new content height, which may have shrunk.
    setContentOffset(contentOffset());
    setNeedsLayout();
}

std::shared_ptr<TableViewCell>
TableView::dequeueReusableCellWithIdentifier(const std::string &identifier) {
    auto pool = _reusable.find(identifier);
    if (pool == _reusable.end() || pool->second.empty()) {
        return nullptr;
    }
    // The last cell given back is the first taken, and it leaves the pool until it is given back
    // again.
    std::shared_ptr<TableViewCell> cell = std::move(pool->second.back());
    pool->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath indexPath) const {
    // Only rows on screen have a cell; any other path gives nullptr.
    const auto found = _visible.find(indexPath);
    return found != _visible.end() ? found->second : nullptr;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto &[indexPath, cell] : _visible) {
        cells.push_back(cell);
    }
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> paths;
    for (const auto &[indexPath, cell] : _visible) {
        paths.push_back(indexPath);
    }
    return paths;
}

void TableView::giveBack(IndexPath indexPath) {
    const auto found = _visible.find(indexPath);
    assert(found != _visible.end());
    std::shared_ptr<TableViewCell> cell = std::move(found->second);
    _visible.erase(found);
    cell->removeFromSuperview();
    // Alpha and selection are reset because fadeIn may have left the cell transparent and the next
    // row it shows may not be selected.
    cell->setAlpha(1);
    cell->setSelected(false, false);
    _reusable[cell->reuseIdentifier()].push_back(std::move(cell));
}

void TableView::giveBackAll() {
    while (!_visible.empty()) {
        giveBack(_visible.begin()->first);
    }
}

void TableView::layoutSubviews() {
    // Footers wrap to the width: a table measured before it reached its width (a screen's
    // table usually is) measures again once it has it.
    if (!_measured || frame().size.width != _measuredWidth) {
        measure();
    }
    // setContentOffset moves the bounds origin, so top and bottom are the visible span in content
    // coordinates.
    const double top = contentOffset().y;
    const double bottom = top + frame().size.height;
    std::set<IndexPath> wanted;
    for (std::size_t s = 0; s < _sections.size(); ++s) {
        const Section &section = _sections[s];
        // Sections wholly outside the span are skipped without looking at their rows.
        if (section.bottom <= top || section.top >= bottom) {
            continue;
        }
        for (std::size_t row = 0; row + 1 < section.rowTops.size(); ++row) {
            const double rowTop = section.top + section.rowTops[row];
            const double rowBottom = section.top + section.rowTops[row + 1];
            // Strict comparisons: a row that ends exactly at the top edge is not wanted.
            if (rowBottom > top && rowTop < bottom) {
                wanted.insert({static_cast<int>(s), static_cast<int>(row)});
            }
        }
    }
    // Cells leave before others come, so that the data source can take them again.
    std::vector<IndexPath> leaving;
    for (const auto &[indexPath, cell] : _visible) {
        if (!wanted.contains(indexPath)) {
            leaving.push_back(indexPath);
        }
    }
    for (IndexPath indexPath : leaving) {
        giveBack(indexPath);
    }
    for (IndexPath indexPath : wanted) {
        // A cell already on screen is kept; a missing one is asked for and inserted at index 0,
        // beneath the section titles, the index strip and the delete button.
        std::shared_ptr<TableViewCell> &cell = _visible[indexPath];
        if (!cell) {
            cell = _dataSource->cellForRowAtIndexPath(*this, indexPath);
            assert(cell && "the data source must give a cell for every row");
            cell->setSelected(_selected == indexPath, false);
            insertSubview(cell, 0);
        }
        // Every wanted cell is reframed, since heights or offsets may have changed since it was
        // placed.
        cell->setFrame(rectForRowAtIndexPath(indexPath));
    }
    placeSectionTitles(top, bottom);
    if (_deleteRow && _deleteButton) {
        // The delete button covers the right 80 points of its row.
        const Rect row = rectForRowAtIndexPath(*_deleteRow);
        _deleteButton->setFrame(
            {{row.right() - deleteButtonWidth, row.top()}, {deleteButtonWidth, row.size.height}});
    }
}

void TableView::placeSectionTitles(double top, double bottom) {
    // Labels are keyed by section and by header (false) or footer (true).
    std::map<std::pair<int, bool>, std::shared_ptr<Label>> shown;
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section &section = _sections[static_cast<std::size_t>(s)];
        for (const bool footer : {false, true}) {
            const std::optional<std::string> &title = footer ? section.footer : section.header;
            const Rect rect = footer ? rectForFooterInSection(s) : rectForHeaderInSection(s);
            // Titles outside the visible span get no label, and their old labels are removed
            // below.
            if (!title || rect.bottom() <= top || rect.top() >= bottom) {
                continue;
            }
            // An existing label for the same key is reused rather than rebuilt.
            std::shared_ptr<Label> &label = _sectionTitles[{s, footer}];
            if (!label) {
                label = std::make_shared<Label>();
                label->setUserInteractionEnabled(false);
                label->setTextColour(titleColour);
                addSubview(label);
            }
            const bool plainHeader = !footer && _style == TableViewStyle::plain;
            label->setBackgroundColour(plainHeader ? std::optional(Colour{0.97f, 0.97f, 0.97f, 1})
                                                   : std::nullopt);
            label->setText(*title);
            label->setFontSize(footer ? footerTextSize : headerTextSize);
            label->setFontWeight(plainHeader ? FontWeight::bold : FontWeight::regular);
            label->setNumberOfLines(footer ? 0 : 1);
            // Grouped headers sit on their section's first row, footers under the last one.
            const double inset = footer ? 8 : (plainHeader ? 0 : rect.size.height - 28);
            const double height =
                footer ? rect.size.height - 16 : (plainHeader ? rect.size.height : 28);
            label->setFrame({{titleInset, rect.top() + inset},
                             {std::max(0.0, rect.size.width - 2 * titleInset), height}});
            shown[{s, footer}] = label;
        }
    }
    // Labels not shown this pass leave the view, and replacing the map lets them go.
    for (auto &[key, label] : _sectionTitles) {
        if (!shown.contains(key)) {
            label->removeFromSuperview();
        }
    }
    _sectionTitles = std::move(shown);
    if (_indexTitles.empty()) {
        if (_indexView) {
            _indexView->removeFromSuperview();
            _indexView = nullptr;
        }
        return;
    }
    if (!_indexView) {
        _indexView = std::make_shared<SectionIndexView>();
        _indexView->setUserInteractionEnabled(false);
        addSubview(_indexView);
    }
    static_cast<SectionIndexView &>(*_indexView).titles = _indexTitles;
    // The strip runs down the right of the content over the visible span only, so it stays put on
    // screen while the rows scroll.
    _indexView->setFrame({{contentWidth(), top}, {indexWidth, bottom - top}});
}

// --- scrolling

void TableView::setContentOffset(Point offset) {
    // Example: 500 points of content in a 300-point frame allow offsets from 0 to 200; content
    // shorter than the frame allows only 0. x is always 0.
    const double most = std::max(0.0, contentHeight() - frame().size.height);
    setBoundsOrigin({0, std::clamp(offset.y, 0.0, most)});
    // Layout then brings in and gives back cells for the new span.
    setNeedsLayout();
}

void TableView::scrollToRowAtIndexPath(IndexPath indexPath, TableViewScrollPosition position,
                                       bool) {
    if (!isValid(indexPath)) {
        return;
    }
    const Rect row = rectForRowAtIndexPath(indexPath);
    const double height = frame().size.height;
    double y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::top:
        y = row.top();
        break;
    case TableViewScrollPosition::middle:
        // Example: a row from 440 to 484 in a 300-point frame centres at y = 462 - 150 = 312,
        // before clamping.
        y = row.centre().y - height / 2;
        break;
    case TableViewScrollPosition::bottom:
        y = row.bottom() - height;
        break;
    case TableViewScrollPosition::none:
        // Just far enough to show the whole row.
        if (row.top() < y) {
            y = row.top();
        } else if (row.bottom() > y + height) {
            y = row.bottom() - height;
        }
        break;
    }
    setContentOffset({0, y});
}

void TableView::scrollWheel(double, double deltaY) {
    setContentOffset({0, contentOffset().y + deltaY});
}

// --- selection

void TableView::selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool,
                                     TableViewScrollPosition position) {
    // Inside a batch the selection waits until the batch applies, and the last call wins.
    if (_batchDepth > 0) {
        _batch.selection = indexPath;
        return;
    }
    if (!_measured) {
        // Measures first, so a call before any layout can be checked against the rows.
        measure();
    }
    // An invalid path changes nothing, the old selection included; an empty one clears it.
    if (indexPath && !isValid(*indexPath)) {
        return;
    }
    if (_selected) {
        if (const std::shared_ptr<TableViewCell> cell = cellForRowAtIndexPath(*_selected)) {
            cell->setSelected(false, false);
        }
    }
    _selected = indexPath;
    if (!indexPath) {
        return;
    }
    // Without a cell on screen only the remembered path changes; layoutSubviews gives a new cell
    // its selection when the row comes into view.
    if (const std::shared_ptr<TableViewCell> cell = cellForRowAtIndexPath(*indexPath)) {
        cell->setSelected(true, false);
    }
    if (position != TableViewScrollPosition::none) {
        scrollToRowAtIndexPath(*indexPath, position, false);
    }
}

void TableView::deselectRowAtIndexPath(IndexPath indexPath, bool) {
    if (_selected == indexPath) {
        if (const std::shared_ptr<TableViewCell> cell = cellForRowAtIndexPath(indexPath)) {
            cell->setSelected(false, false);
        }
        _selected.reset();
    }
}

// --- updates

void TableView::beginUpdates() {
    ++_batchDepth;
}

void TableView::endUpdates() {
    assert(_batchDepth > 0);
    if (--_batchDepth == 0) {
        // The batch is swapped out before it applies, so updates made while it applies start a
        // fresh batch.
        applyBatch(std::exchange(_batch, Batch{}));
    }
}

namespace {

// Where a place of the old numbering goes: deletions count in the old numbering, insertions in
// the new, as callers give them.
std::optional<int> shifted(int place, const std::set<int> &deleted, const std::set<int> &inserted) {
    // Example: deleted {1, 3}, inserted {0}, place 4: it survives, drops by two to 2, and
    // insertion 0 moves it to 3.
    if (deleted.contains(place)) {
        return std::nullopt;
    }
    place -= static_cast<int>(
        std::count_if(deleted.begin(), deleted.end(), [place](int gone) { return gone < place; }));
    // Insertions are walked in ascending order while the place moves, so inserted {2, 3} take
    // place 2 to 3 and then to 4.
    for (int added : inserted) {
        if (added <= place) {
            ++place;
        }
    }
    return place;
}

} // namespace

void TableView::applyBatch(Batch batch) {
    if (_dataSource == nullptr) {
        return;
    }
    // The selection follows its row to the new numbering.
    std::optional<IndexPath> selected;
    // The section is mapped first; deleted rows are matched in the old section numbering, inserted
    // rows in the new one.
    if (_selected) {
        const std::optional<int> section =
            shifted(_selected->section, batch.deletedSections, batch.insertedSections);
        std::set<int> deletedRows;
        std::set<int> insertedRows;
        for (const IndexPath &path : batch.deletedRows) {
            if (path.section == _selected->section) {
                deletedRows.insert(path.row);
            }
        }
        for (const IndexPath &path : batch.insertedRows) {
            if (section && path.section == *section) {
                insertedRows.insert(path.row);
            }
        }
        const std::optional<int> row = shifted(_selected->row, deletedRows, insertedRows);
        // A selection in a deleted row, a deleted section or a reloaded section is dropped.
        if (section && row && !batch.reloadedSections.contains(*section)) {
            selected = IndexPath{*section, *row};
        }
    }
    // Old row counts are taken before measuring again, for the check below.
    const int oldSections = numberOfSections();
    std::vector<int> oldRows;
    for (int s = 0; s < oldSections; ++s) {
        oldRows.push_back(numberOfRowsInSection(s));
    }
    // All cells go back, so every visible row asks the data source again.
    giveBackAll();
    hideDelete();
    measure();
    // The data source must have changed as the batch says; otherwise the table shows what the
    // data source says and the caller hears of the mistake.
    const int expectedSections = oldSections - static_cast<int>(batch.deletedSections.size()) +
                                 static_cast<int>(batch.insertedSections.size());
    bool consistent = expectedSections == numberOfSections();
    for (int s = 0; consistent && s < oldSections; ++s) {
        const std::optional<int> now = shifted(s, batch.deletedSections, batch.insertedSections);
        if (!now || batch.reloadedSections.contains(*now)) {
            continue;
        }
        const auto inSection = [&](const std::set<IndexPath> &paths, int section) {
            return static_cast<int>(std::count_if(
                paths.begin(), paths.end(), [section](auto &p) { return p.section == section; }));
        };
        // Example: a section of 5 rows with 2 deleted and 1 inserted must now have 4. Deleted,
        // inserted and reloaded sections are not checked row by row.
        consistent = numberOfRowsInSection(*now) == oldRows[static_cast<std::size_t>(s)] -
                                                        inSection(batch.deletedRows, s) +
                                                        inSection(batch.insertedRows, *now);
    }
    // A mismatch is only logged; the table already shows the data source's rows.
    if (!consistent) {
        systemLog(LogLevel::error,
                  "table update does not match the data source's rows; showing them as they are");
    }
    // The mapped selection is kept only if the new rows still have it.
    _selected = selected && isValid(*selected) ? selected : std::nullopt;
    setContentOffset(contentOffset());
    // Layout runs now so that the cells exist for the selection and the fade below.
    layoutIfNeeded();
    if (batch.selection) {
        // A selection made during the batch applies after the remapped one and replaces it.
        selectRowAtIndexPath(*batch.selection, false, TableViewScrollPosition::none);
    }
    // Any animation other than none shows as a fade of the arriving rows: inserted and reloaded
    // rows, plus every visible row in an inserted or reloaded section.
    if (batch.animation != TableViewRowAnimation::none) {
        std::set<IndexPath> arriving = batch.insertedRows;
        arriving.insert(batch.reloadedRows.begin(), batch.reloadedRows.end());
        for (const auto &[indexPath, cell] : _visible) {
            if (batch.insertedSections.contains(indexPath.section) ||
                batch.reloadedSections.contains(indexPath.section)) {
                arriving.insert(indexPath);
            }
        }
        fadeIn(arriving);
    }
}

void TableView::fadeIn(const std::set<IndexPath> &rows) {
    // Without a window's animator the rows just appear.
    ViewAnimator *animator = window() != nullptr ? window()->animator() : nullptr;
    if (animator == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (IndexPath indexPath : rows) {
        // Rows off screen have no cell and are skipped; each cell is made transparent before the
        // animation takes it to opaque.
        if (std::shared_ptr<TableViewCell> cell = cellForRowAtIndexPath(indexPath)) {
            cell->setAlpha(0);
            cells.push_back(std::move(cell));
        }
    }
    ViewAnimator::Options options;
    options.duration = 0.3;
    animator->animate(options, [&] {
        for (const std::shared_ptr<TableViewCell> &cell : cells) {
            cell->setAlpha(1);
        }
    });
}

void TableView::update(const std::function<void(Batch &)> &record,
                       TableViewRowAnimation animation) {
    // A call outside a batch applies at once; inside one it only adds to the pending batch.
    beginUpdates();
    record(_batch);
    // The batch keeps the greatest animation asked for, by the enum's order.
    _batch.animation = std::max(_batch.animation, animation);
    endUpdates();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath> &paths,
                                       TableViewRowAnimation animation) {
    update([&](Batch &batch) { batch.insertedRows.insert(paths.begin(), paths.end()); }, animation);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath> &paths,
                                       TableViewRowAnimation animation) {
    update([&](Batch &batch) { batch.deletedRows.insert(paths.begin(), paths.end()); }, animation);
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath> &paths,
                                       TableViewRowAnimation animation) {
    update([&](Batch &batch) { batch.reloadedRows.insert(paths.begin(), paths.end()); }, animation);
}

void TableView::insertSections(const std::set<int> &sections, TableViewRowAnimation animation) {
    update([&](Batch &batch) { batch.insertedSections.insert(sections.begin(), sections.end()); },
           animation);
}

void TableView::deleteSections(const std::set<int> &sections, TableViewRowAnimation animation) {
    update([&](Batch &batch) { batch.deletedSections.insert(sections.begin(), sections.end()); },
           animation);
}

void TableView::reloadSections(const std::set<int> &sections, TableViewRowAnimation animation) {
    update([&](Batch &batch) { batch.reloadedSections.insert(sections.begin(), sections.end()); },
           animation);
}

// --- editing

void TableView::showDelete(IndexPath indexPath) {
    // Only one delete button exists at a time; one shown for another row goes first.
    hideDelete();
    _deleteRow = indexPath;
    _deleteButton = std::make_shared<Button>();
    _deleteButton->setBackgroundColour(Colour{1, 0.23f, 0.19f, 1});
    _deleteButton->setTitle("Delete");
    _deleteButton->addTarget(
        [this, indexPath](Button &) {
            // The path is the one captured when the button was shown, and the button is put away
            // before the data source hears of the deletion.
            hideDelete();
            if (_dataSource != nullptr) {
                _dataSource->commitEditingStyle(*this, TableViewCellEditingStyle::remove,
                                                indexPath);
            }
        },
        Button::touchUpInside);
    addSubview(_deleteButton);
    setNeedsLayout();
}

void TableView::hideDelete() {
    if (_deleteButton) {
        // The button may be the one whose action runs now: it stays alive until it returns.
        std::shared_ptr<Button> button = std::move(_deleteButton);
        button->removeFromSuperview();
        _deleteButton = nullptr;
    }
    _deleteRow.reset();
}

// --- touches

void TableView::touchesBegan(const TouchList &touches) {
    // Touch points are kept in window coordinates, which do not shift as the table scrolls its
    // bounds; the offset at the start anchors the drag.
    _touchStart = touches.front()->locationInView(nullptr);
    _offsetAtTouchStart = contentOffset().y;
    _dragging = false;
    _swiping = false;
}

void TableView::touchesMoved(const TouchList &touches) {
    const Point now = touches.front()->locationInView(nullptr);
    const double dx = now.x - _touchStart.x;
    const double dy = now.y - _touchStart.y;
    // A swipe is decided once: more than 30 points left while under 10 vertically, before any drag
    // has begun.
    if (!_dragging && !_swiping && dx < -swipeThreshold && std::abs(dy) < dragThreshold) {
        _swiping = true;
        // The start point is brought into the table's content coordinates to find the row.
        const Point start = convertPointFrom(_touchStart, nullptr);
        const std::optional<IndexPath> row = indexPathForRowAtPoint(start);
        // The button shows only if the data source allows editing and the delegate, if any, asks
        // for removal; either way the swipe blocks scrolling and the tap.
        if (row && _dataSource != nullptr && _dataSource->canEditRowAtIndexPath(*this, *row) &&
            (_delegate == nullptr || _delegate->editingStyleForRowAtIndexPath(*this, *row) ==
                                         TableViewCellEditingStyle::remove)) {
            showDelete(*row);
        }
        return;
    }
    // Once vertical travel passes 10 points the drag holds for the rest of the touch; moving the
    // finger up 50 points raises the offset by 50.
    if (!_swiping && (_dragging || std::abs(dy) > dragThreshold)) {
        _dragging = true;
        setContentOffset({0, _offsetAtTouchStart - dy});
    }
}

void TableView::touchesEnded(const TouchList &touches) {
    // A drag or a swipe ends without a tap.
    if (_dragging || _swiping) {
        return;
    }
    const Point point = touches.front()->locationInView(this);
    // Taps on the index strip jump to a section instead of selecting a row.
    if (!_indexTitles.empty() && point.x >= contentWidth()) {
        tapIndexTitle(point);
        return;
    }
    if (_deleteRow) {
        hideDelete(); // a tap elsewhere puts the button away
        return;
    }
    const std::optional<IndexPath> row = indexPathForRowAtPoint(point);
    if (!row) {
        return;
    }
    // Tapping the selected row again selects it anew and tells the delegate again, with no
    // deselection.
    if (_selected && *_selected != *row) {
        const IndexPath previous = *_selected;
        deselectRowAtIndexPath(previous, false);
        if (_delegate != nullptr) {
            _delegate->didDeselectRowAtIndexPath(*this, previous);
        }
    }
    selectRowAtIndexPath(row, false, TableViewScrollPosition::none);
    if (_delegate != nullptr) {
        _delegate->didSelectRowAtIndexPath(*this, *row);
    }
}

void TableView::touchesCancelled(const TouchList &) {
    _dragging = false;
    _swiping = false;
}

void TableView::tapIndexTitle(Point point) {
    // The point is in content coordinates, so subtracting the offset gives its place on screen.
    // Example: a tap 95 points down a 300-point table with 10 titles gives 3.17, so index 3.
    const double share = (point.y - contentOffset().y) / frame().size.height;
    const int index = std::clamp(static_cast<int>(share * static_cast<double>(_indexTitles.size())),
                                 0, static_cast<int>(_indexTitles.size()) - 1);
    const int section = _dataSource->sectionForSectionIndexTitle(
        *this, _indexTitles[static_cast<std::size_t>(index)], index);
    // A section the data source names outside the table's range is ignored; setContentOffset
    // clamps the jump.
    if (section >= 0 && section < numberOfSections()) {
        setContentOffset({0, _sections[static_cast<std::size_t>(section)].top});
    }
}

} // namespace platform::ui
