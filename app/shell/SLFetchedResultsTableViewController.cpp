// The table's data from the fetched-results controller, the table following its change sets,
// and deleting rows.
#include "app/shell/SLFetchedResultsTableViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/log/SystemLog.h"

#include <cassert>

using platform::persistence::FetchedResultsChange;
using platform::ui::TableViewRowAnimation;

SLFetchedResultsTableViewController::~SLFetchedResultsTableViewController() {
    // Only a delegate that is still this one is cleared, so a controller since handed to another
    // delegate keeps it.
    if (_fetchedResultsController && _fetchedResultsController->delegate() == this) {
        _fetchedResultsController->setDelegate(nullptr);
    }
}

const std::shared_ptr<SLFetchedResultsTableViewController::FetchedResultsController> &
SLFetchedResultsTableViewController::fetchedResultsController() {
    // A null build is not remembered: each call tries to build again until a controller comes.
    if (!_fetchedResultsController) {
        _fetchedResultsController = buildFetchedResultsController();
        if (_fetchedResultsController) {
            _fetchedResultsController->setDelegate(this);
        }
    }
    return _fetchedResultsController;
}

void SLFetchedResultsTableViewController::setFetchedResultsController(
    std::shared_ptr<FetchedResultsController> controller) {
    std::optional<std::string> oldCacheName;
    if (_fetchedResultsController) {
        // The name is read before the old controller is released, for the deletion below.
        oldCacheName = _fetchedResultsController->cacheName();
        // Detached first, so change sets it still sends no longer reach this table.
        _fetchedResultsController->setDelegate(nullptr);
    }
    _fetchedResultsController = std::move(controller);
    if (_fetchedResultsController) {
        _fetchedResultsController->setDelegate(this);
    }
    // Without an old controller there is no name, which deletes every cache.
    FetchedResultsController::deleteCacheWithName(oldCacheName);
}

void SLFetchedResultsTableViewController::configureCell(
    TableViewCell *cell, const std::shared_ptr<ManagedObject> &object, IndexPath) {
    // A null cell (a row off screen) or a null object leaves nothing to fill.
    if (cell && object) {
        cell->textLabel().setText(object->description());
    }
}

std::shared_ptr<platform::ui::TableViewCell>
SLFetchedResultsTableViewController::newCellWithIdentifier(const std::string &identifier) {
    return std::make_shared<TableViewCell>(identifier);
}

// --- the table's data

int SLFetchedResultsTableViewController::numberOfSectionsInTableView(TableView &) {
    // With no controller the table gets zero sections; the methods below use the controller
    // without a check.
    const auto &controller = fetchedResultsController();
    return controller ? static_cast<int>(controller->sections().size()) : 0;
}

int SLFetchedResultsTableViewController::numberOfRowsInSection(TableView &, int section) {
    // at() throws std::out_of_range for a section number past the controller's sections.
    return fetchedResultsController()
        ->sections()
        .at(static_cast<std::size_t>(section))
        .numberOfObjects();
}

std::optional<std::string>
SLFetchedResultsTableViewController::titleForHeaderInSection(TableView &, int section) {
    return fetchedResultsController()->sections().at(static_cast<std::size_t>(section)).name;
}

std::shared_ptr<platform::ui::TableViewCell>
SLFetchedResultsTableViewController::cellForRowAtIndexPath(TableView &table, IndexPath indexPath) {
    // One identifier for every row, so any dequeued cell fits; a new one comes from the virtual
    // maker, letting subclasses choose the cell class.
    static const std::string identifier = "Cell";
    std::shared_ptr<TableViewCell> cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = newCellWithIdentifier(identifier);
    }
    configureCell(cell.get(), fetchedResultsController()->objectAtIndexPath(indexPath), indexPath);
    return cell;
}

std::vector<std::string>
SLFetchedResultsTableViewController::sectionIndexTitlesForTableView(TableView &) {
    // An empty list leaves the table without a section index.
    if (!_showSectionTitles) {
        return {};
    }
    return fetchedResultsController()->sectionIndexTitles();
}

int SLFetchedResultsTableViewController::sectionForSectionIndexTitle(TableView &,
                                                                     const std::string &title,
                                                                     int index) {
    return fetchedResultsController()->sectionForSectionIndexTitle(title, index);
}

void SLFetchedResultsTableViewController::commitEditingStyle(
    TableView &, platform::ui::TableViewCellEditingStyle style, IndexPath indexPath) {
    // Only deletion is handled; any other style does nothing.
    if (style != platform::ui::TableViewCellEditingStyle::remove) {
        return;
    }
    // This copy of the pointer keeps the controller alive through the save and rollback even if it
    // is replaced meanwhile.
    const std::shared_ptr<FetchedResultsController> controller = fetchedResultsController();
    platform::persistence::ManagedObjectContext &context = controller->managedObjectContext();
    context.deleteObject(controller->objectAtIndexPath(indexPath));
    // On success the row is left to the controller's change set, which reaches the table through
    // the callbacks below.
    const auto saved = context.save();
    if (saved) {
        return;
    }
    // A failed save is no reason to end the program: the object stays, and so does its row.
    const platform::Error error{saved.error(), {}};
    platform::systemLog(platform::LogLevel::error, "Unresolved error %s, %s",
                        error.description.c_str(), error.userInfoDescription().c_str());
    // Rollback brings the deleted object back; the refetch and full reload then put the table in
    // step with it, and a failed refetch leaves the table as it is.
    context.rollback();
    if (controller->performFetch()) {
        tableView().reloadData();
    }
}

// --- the fetched-results controller's change sets

void SLFetchedResultsTableViewController::controllerWillChangeContent(FetchedResultsController &) {
    // Cleared before the ignore check, so no set from an earlier change set survives into this
    // one.
    _deletedSections.clear();
    if (_ignoreUpdates) {
        return;
    }
    platform::systemLog(platform::LogLevel::debug, "begin updates");
    // Paired with endUpdates in controllerDidChangeContent; both are skipped under the same flag,
    // so the flag must not change in the middle of a change set.
    tableView().beginUpdates();
}

void SLFetchedResultsTableViewController::controllerDidChangeSection(
    FetchedResultsController &, const platform::persistence::FetchedResultsSection &, int index,
    FetchedResultsChange type) {
    if (_ignoreUpdates) {
        return;
    }
    // Moves and updates of sections change nothing in the table.
    if (type == FetchedResultsChange::insert) {
        tableView().insertSections({index}, TableViewRowAnimation::fade);
    } else if (type == FetchedResultsChange::remove) {
        // Recorded for the selection check in controllerDidChangeObject, in the old numbering.
        _deletedSections.insert(index);
        tableView().deleteSections({index}, TableViewRowAnimation::fade);
    }
}

void SLFetchedResultsTableViewController::controllerDidChangeObject(
    FetchedResultsController &controller, const std::shared_ptr<ManagedObject> &object,
    std::optional<IndexPath> indexPath, FetchedResultsChange type,
    std::optional<IndexPath> newIndexPath) {
    if (_ignoreUpdates) {
        return;
    }
    TableView &table = tableView();
    std::optional<IndexPath> keep;
    // Only a change to the selected row keeps a selection; an insert has no old path, so it never
    // does. A move keeps the new place; an update or removal without a new path keeps the old one.
    if (const auto selected = table.indexPathForSelectedRow(); selected && selected == indexPath) {
        keep = newIndexPath ? newIndexPath : indexPath;
    }
    switch (type) {
    case FetchedResultsChange::insert:
        if (newIndexPath) {
            table.insertRowsAtIndexPaths({*newIndexPath}, TableViewRowAnimation::fade);
        }
        break;
    case FetchedResultsChange::remove:
        assert(indexPath);
        table.deleteRowsAtIndexPaths({*indexPath}, TableViewRowAnimation::fade);
        break;
    case FetchedResultsChange::move:
        if (newIndexPath) {
            // A move is shown as a deletion at the old place and an insertion at the new one.
            table.deleteRowsAtIndexPaths({*indexPath}, TableViewRowAnimation::fade);
            table.insertRowsAtIndexPaths({*newIndexPath}, TableViewRowAnimation::fade);
        }
        break;
    case FetchedResultsChange::update: {
        // The cell is filled on the main queue, with the table's cell of the row at that time.
        const std::weak_ptr<ViewController> weakSelf = weak_from_this();
        assert(indexPath);
        const IndexPath at = *indexPath;
        platform::RunLoop::postToMain([weakSelf, object, at] {
            if (const auto self = std::static_pointer_cast<SLFetchedResultsTableViewController>(
                    weakSelf.lock())) {
                // configureCell accepts the null cell of a row off screen.
                self->configureCell(self->tableView().cellForRowAtIndexPath(at).get(), object, at);
            }
        });
        break;
    }
    }
    // No selected row was touched, so the selection is left alone.
    if (!keep) {
        return;
    }
    // The row above the removed one takes the selection: removing selected row 3 of section 1
    // selects row 2 of section 1.
    if (type == FetchedResultsChange::remove && keep->row > 0) {
        table.selectRowAtIndexPath(IndexPath{keep->section, keep->row - 1}, false,
                                   platform::ui::TableViewScrollPosition::none);
        return;
    }
    // The kept place is selected only where a row stays: deleting the only row of a section
    // takes the section with it, and the place would name a row of another section or none.
    const auto &sections = controller.sections();
    // Example: removing selected row 0 of a section of three leaves two rows; 0 < 2, so the row
    // that moved up is selected. If the section itself is gone, the selection is cleared.
    const bool exists =
        !(type == FetchedResultsChange::remove && _deletedSections.contains(keep->section)) &&
        keep->section < static_cast<int>(sections.size()) &&
        keep->row < sections[static_cast<std::size_t>(keep->section)].numberOfObjects();
    table.selectRowAtIndexPath(exists ? keep : std::nullopt, false,
                               platform::ui::TableViewScrollPosition::none);
}

void SLFetchedResultsTableViewController::controllerDidChangeContent(FetchedResultsController &) {
    if (_ignoreUpdates) {
        return;
    }
    platform::systemLog(platform::LogLevel::debug, "end updates");
    // The insertions, deletions and moves batched since beginUpdates are applied here together.
    tableView().endUpdates();
    platform::systemLog(platform::LogLevel::debug, "end updates done");
}
