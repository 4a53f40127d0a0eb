// A controller whose view is a table view that it feeds and hears itself, as the screens of
// lists subclass it: the table loads its rows when the controller first appears, and the
// selection is cleared each time it appears again unless told otherwise.
#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class TableViewController : public ViewController,
                            public TableViewDataSource,
                            public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::plain) : _style(style) {}

    TableView &tableView() { return static_cast<TableView &>(*view()); }
    bool clearsSelectionOnViewWillAppear() const { return _clearsSelection; }
    void setClearsSelectionOnViewWillAppear(bool clears) { _clearsSelection = clears; }

    int numberOfRowsInSection(TableView &, int) override { return 0; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView &, IndexPath) override;

protected:
    void loadView() override;
    // Subclasses that override it call it first.
    void viewWillAppear(bool animated) override;

private:
    TableViewStyle _style;
    bool _clearsSelection = true;
    bool _loadedRows = false;
};

} // namespace platform::ui
