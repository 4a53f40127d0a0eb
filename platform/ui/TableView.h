// A scrolling list of rows in sections, plain or grouped, made of cells that only exist while
// they are on screen: rows that scroll away give their cells back under their reuse
// identifier, and the data source dequeues them for the rows that come into view.
//
// Sections have optional header and footer titles (footers wrap), and the data source may give
// section index titles, shown down the right edge: a tap on one scrolls to its section.
// Selection is of one row; a tap selects, tells the delegate, and deselects the row before.
// Rows and sections are inserted, deleted and reloaded one call at a time or in a batch
// between beginUpdates and endUpdates, with the data source already changed; the selection
// moves with its row, and a selection asked for inside a batch applies to the rows after it.
// A row that can be edited shows a delete button when dragged to the left; a tap on it
// commits the deletion through the data source. Scrolling is by drag and by wheel.
//
// Sections: types | data | geometry | scrolling | selection | updates | editing | layout and
// touches
#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::ui {

class Button;
class Label;
class TableView;

// --- types

enum class TableViewStyle { plain, grouped };
enum class TableViewRowAnimation { none, fade, automatic };
enum class TableViewScrollPosition { none, top, middle, bottom };
enum class TableViewCellEditingStyle { none, remove, insert };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView &) { return 1; }
    virtual int numberOfRowsInSection(TableView &table, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView &table,
                                                                 IndexPath indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView &, int) { return {}; }
    virtual std::optional<std::string> titleForFooterInSection(TableView &, int) { return {}; }
    virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView &) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView &, const std::string &, int index) {
        return index;
    }
    virtual bool canEditRowAtIndexPath(TableView &, IndexPath) { return false; }
    virtual void commitEditingStyle(TableView &, TableViewCellEditingStyle, IndexPath) {}
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual double heightForRowAtIndexPath(TableView &table, IndexPath indexPath);
    virtual void didSelectRowAtIndexPath(TableView &, IndexPath) {}
    virtual void didDeselectRowAtIndexPath(TableView &, IndexPath) {}
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView &, IndexPath) {
        return TableViewCellEditingStyle::remove;
    }
};

class TableView : public View {
public:
    static constexpr double defaultRowHeight = 44;
    static constexpr double indexWidth = 20;

    explicit TableView(const Rect &frame = {}, TableViewStyle style = TableViewStyle::plain);
    ~TableView() override;

    TableViewStyle style() const { return _style; }
    // Neither is kept alive by the table.
    void setDataSource(TableViewDataSource *dataSource) { _dataSource = dataSource; }
    void setDelegate(TableViewDelegate *delegate) { _delegate = delegate; }
    TableViewDataSource *dataSource() const { return _dataSource; }
    TableViewDelegate *delegate() const { return _delegate; }

    // --- data
    // Asks the data source for everything again; the cells on screen are given back.
    void reloadData();
    int numberOfSections() const { return static_cast<int>(_sections.size()); }
    int numberOfRowsInSection(int section) const;
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string &identifier);
    // The cell of a row on screen, else null.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath indexPath) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    bool isValid(IndexPath indexPath) const;

    // --- geometry
    Rect rectForRowAtIndexPath(IndexPath indexPath) const;
    Rect rectForHeaderInSection(int section) const;
    Rect rectForFooterInSection(int section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
    double contentHeight() const;

    // --- scrolling
    Point contentOffset() const { return bounds().origin; }
    // Kept within the content (the top when the content is shorter than the table).
    void setContentOffset(Point offset);
    void scrollToRowAtIndexPath(IndexPath indexPath, TableViewScrollPosition position,
                                bool animated);

    // --- selection
    std::optional<IndexPath> indexPathForSelectedRow() const { return _selected; }
    // Selects the row (none: deselects), without telling the delegate; a row that does not
    // exist changes nothing.
    void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(IndexPath indexPath, bool animated);

    // --- updates
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<IndexPath> &paths,
                                TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath> &paths,
                                TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath> &paths,
                                TableViewRowAnimation animation);
    void insertSections(const std::set<int> &sections, TableViewRowAnimation animation);
    void deleteSections(const std::set<int> &sections, TableViewRowAnimation animation);
    void reloadSections(const std::set<int> &sections, TableViewRowAnimation animation);

    // --- editing
    // The row showing its delete button, if any.
    std::optional<IndexPath> rowShowingDelete() const { return _deleteRow; }

    // --- layout and touches
    void touchesBegan(const TouchList &touches) override;
    void touchesMoved(const TouchList &touches) override;
    void touchesEnded(const TouchList &touches) override;
    void touchesCancelled(const TouchList &touches) override;
    void scrollWheel(double deltaX, double deltaY) override;

protected:
    void layoutSubviews() override;

private:
    struct Section {
        double top = 0;
        double headerHeight = 0;
        std::optional<std::string> header;
        std::vector<double> rowTops; // from the section's top; one more: the rows' end
        double footerHeight = 0;
        std::optional<std::string> footer;
        double bottom = 0;
    };
    struct Batch {
        std::set<IndexPath> deletedRows;
        std::set<IndexPath> insertedRows;
        std::set<IndexPath> reloadedRows;
        std::set<int> deletedSections;
        std::set<int> insertedSections;
        std::set<int> reloadedSections;
        std::optional<std::optional<IndexPath>> selection; // asked for inside the batch
        TableViewRowAnimation animation = TableViewRowAnimation::none;
    };

    void measure();
    Section measureSection(int section, double top) const;
    double rowHeight(IndexPath indexPath) const;
    double headerHeight(const std::optional<std::string> &title) const;
    double footerHeight(const std::optional<std::string> &title) const;
    double contentWidth() const;
    void giveBack(IndexPath indexPath);
    void giveBackAll();
    void placeSectionTitles(double top, double bottom);
    // One change, recorded into the batch under way (or a batch of its own).
    void update(const std::function<void(Batch &)> &record, TableViewRowAnimation animation);
    void applyBatch(Batch batch);
    void fadeIn(const std::set<IndexPath> &rows);
    void showDelete(IndexPath indexPath);
    void hideDelete();
    void tapIndexTitle(Point point);

    TableViewStyle _style;
    TableViewDataSource *_dataSource = nullptr;
    TableViewDelegate *_delegate = nullptr;
    std::vector<Section> _sections;
    bool _measured = false;
    double _measuredWidth = 0; // the frame's width the sections were measured at
    std::map<IndexPath, std::shared_ptr<TableViewCell>> _visible;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> _reusable;
    std::map<std::pair<int, bool>, std::shared_ptr<Label>> _sectionTitles; // (section, footer)
    std::vector<std::string> _indexTitles;
    std::shared_ptr<View> _indexView;
    std::optional<IndexPath> _selected;
    int _batchDepth = 0;
    Batch _batch;
    std::optional<IndexPath> _deleteRow;
    std::shared_ptr<Button> _deleteButton;
    // The touch under way: where it began, whether it became a drag.
    Point _touchStart;
    double _offsetAtTouchStart = 0;
    bool _dragging = false;
    bool _swiping = false;
};

} // namespace platform::ui
