/*
 * Makes the controller's table view with the controller as its data source and delegate, loads the
 * rows on the first appearance only, and on later appearances just drops the selected row; cells
 * come from the table's reuse queue under one identifier.
 */
#include "platform/ui/TableViewController.h"

namespace platform::ui {

void TableViewController::loadView() {
    auto table = std::make_shared<TableView>(Rect{}, _style);
    table->setAutoresizingMask(flexibleWidth | flexibleHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    setView(std::move(table));
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    TableView &table = tableView();
    if (!_loadedRows) {
        _loadedRows = true;
        table.reloadData();
    } else if (_clearsSelection) {
        if (const std::optional<IndexPath> selected = table.indexPathForSelectedRow()) {
            table.deselectRowAtIndexPath(*selected, animated);
        }
    }
}

std::shared_ptr<TableViewCell> TableViewController::cellForRowAtIndexPath(TableView &table,
                                                                          IndexPath) {
    std::shared_ptr<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
    // A fresh cell is made only when the queue has none to give.
    return cell ? cell : std::make_shared<TableViewCell>("Cell");
}

} // namespace platform::ui
