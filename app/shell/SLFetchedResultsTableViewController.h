// The base of tables that show the objects of a fetched-results controller: one table section
// per result section, a row per object, and the table following every change set of the
// controller with animated insertions, deletions and moves, keeping the selection on its
// object (or next to it when the object goes). Rows can be deleted by the user, which deletes
// the object and saves its context. Subclasses build the controller and fill the cells.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/persistence/FetchedResultsController.h"
#include "platform/ui/TableViewController.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class SLFetchedResultsTableViewController
    : public platform::ui::TableViewController,
      public platform::persistence::FetchedResultsControllerDelegate {
public:
    using FetchedResultsController = platform::persistence::FetchedResultsController;
    using ManagedObject = platform::persistence::ManagedObject;
    using IndexPath = platform::ui::IndexPath;
    using TableView = platform::ui::TableView;
    using TableViewCell = platform::ui::TableViewCell;

    ~SLFetchedResultsTableViewController() override;

    // Built on first use (buildFetchedResultsController), then kept until replaced; this
    // controller is its delegate. Null while there is none to build.
    const std::shared_ptr<FetchedResultsController> &fetchedResultsController();
    void setFetchedResultsController(std::shared_ptr<FetchedResultsController> controller);

    bool showSectionTitles() const { return _showSectionTitles; }
    void setShowSectionTitles(bool show) { _showSectionTitles = show; }
    // While set, change sets of the fetched-results controller leave the table alone.
    bool ignoreUpdates() const { return _ignoreUpdates; }
    void setIgnoreUpdates(bool ignore) { _ignoreUpdates = ignore; }

    // The cell shows the object's description; subclasses show more. The cell is null for a row
    // that is not on screen.
    virtual void configureCell(TableViewCell *cell, const std::shared_ptr<ManagedObject> &object,
                               IndexPath indexPath);
    virtual std::shared_ptr<TableViewCell> newCellWithIdentifier(const std::string &identifier);

    // --- the table's data
    int numberOfSectionsInTableView(TableView &) override;
    int numberOfRowsInSection(TableView &, int section) override;
    std::optional<std::string> titleForHeaderInSection(TableView &, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView &table,
                                                         IndexPath indexPath) override;
    std::vector<std::string> sectionIndexTitlesForTableView(TableView &) override;
    int sectionForSectionIndexTitle(TableView &, const std::string &title, int index) override;
    bool canEditRowAtIndexPath(TableView &, IndexPath) override { return true; }
    void commitEditingStyle(TableView &, platform::ui::TableViewCellEditingStyle style,
                            IndexPath indexPath) override;

    // --- the fetched-results controller's change sets
    void controllerWillChangeContent(FetchedResultsController &) override;
    void controllerDidChangeSection(FetchedResultsController &,
                                    const platform::persistence::FetchedResultsSection &section,
                                    int index,
                                    platform::persistence::FetchedResultsChange type) override;
    void controllerDidChangeObject(FetchedResultsController &,
                                   const std::shared_ptr<ManagedObject> &object,
                                   std::optional<IndexPath> indexPath,
                                   platform::persistence::FetchedResultsChange type,
                                   std::optional<IndexPath> newIndexPath) override;
    void controllerDidChangeContent(FetchedResultsController &) override;

protected:
    // The subclass's controller; the base has none.
    virtual std::shared_ptr<FetchedResultsController> buildFetchedResultsController() {
        return nullptr;
    }

private:
    std::shared_ptr<FetchedResultsController> _fetchedResultsController;
    bool _showSectionTitles = false;
    bool _ignoreUpdates = false;
    // The sections the change set under way deletes (old numbering).
    std::set<int> _deletedSections;
};
