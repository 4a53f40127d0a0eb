// The objects of a fetch request in sections, kept up to date: after every batch of changes its
// context announces, the controller fetches again and tells its delegate how the sections and
// the objects changed, with the index paths a table needs to follow. Objects fall into sections
// by the text of their value of the section key (one section of all objects without a key), in
// the order of the fetch; give the section key as the first sort key, so that each section is
// one run of objects.
//
// A change set is told as: will change, then the deleted and inserted sections, then the
// objects deleted (at their old place), inserted (at their new place), moved (from the old
// place to the new) and updated (changed in place: old and new place), then did change. Places
// of deletions count in the old numbering, those of insertions in the new. A change set with
// nothing in it is not told. The controller is used on its context's queue.
#pragma once

#include "platform/Outcome.h"
#include "platform/persistence/ManagedObjectContext.h"
#include "platform/ui/IndexPath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::persistence {

using IndexPath = platform::ui::IndexPath;

class FetchedResultsController;

struct FetchedResultsSection {
    std::string name;
    // The name's first character in upper case; empty for an empty name.
    std::string indexTitle;
    std::vector<std::shared_ptr<ManagedObject>> objects;

    int numberOfObjects() const { return static_cast<int>(objects.size()); }
};

enum class FetchedResultsChange { insert, remove, move, update };

class FetchedResultsControllerDelegate {
public:
    virtual ~FetchedResultsControllerDelegate() = default;
    virtual void controllerWillChangeContent(FetchedResultsController &) {}
    virtual void controllerDidChangeSection(FetchedResultsController &,
                                            const FetchedResultsSection &section, int index,
                                            FetchedResultsChange type) {
        (void)section;
        (void)index;
        (void)type;
    }
    virtual void controllerDidChangeObject(FetchedResultsController &,
                                           const std::shared_ptr<ManagedObject> &object,
                                           std::optional<IndexPath> indexPath,
                                           FetchedResultsChange type,
                                           std::optional<IndexPath> newIndexPath) {
        (void)object;
        (void)indexPath;
        (void)type;
        (void)newIndexPath;
    }
    virtual void controllerDidChangeContent(FetchedResultsController &) {}
};

class FetchedResultsController {
public:
    // The cache name only names the controller's sections for deleteCacheWithName: sections are
    // computed afresh by every fetch, so there is nothing to keep between runs.
    FetchedResultsController(std::shared_ptr<ManagedObjectContext> context, FetchRequest request,
                             std::optional<std::string> sectionNameKey = std::nullopt,
                             std::optional<std::string> cacheName = std::nullopt);
    ~FetchedResultsController();
    FetchedResultsController(const FetchedResultsController &) = delete;
    FetchedResultsController &operator=(const FetchedResultsController &) = delete;

    // Not kept alive by the controller.
    void setDelegate(FetchedResultsControllerDelegate *delegate) { _delegate = delegate; }
    FetchedResultsControllerDelegate *delegate() const { return _delegate; }
    ManagedObjectContext &managedObjectContext() const { return *_context; }
    const FetchRequest &fetchRequest() const { return _request; }
    const std::optional<std::string> &cacheName() const { return _cacheName; }
    // Sections are not kept between fetches, so no name has anything to delete.
    static void deleteCacheWithName(const std::optional<std::string> &name) { (void)name; }

    // Fetches the objects and follows the context's changes from now on; the delegate hears
    // nothing of this fetch.
    Outcome<void> performFetch();
    const std::vector<FetchedResultsSection> &sections() const { return _sections; }
    // The index path must name an object.
    const std::shared_ptr<ManagedObject> &objectAtIndexPath(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForObject(const ManagedObject &object) const;
    // The sections' index titles, each once, in the order of the sections.
    std::vector<std::string> sectionIndexTitles() const;
    // The first section with that index title; the index itself for an unknown title.
    int sectionForSectionIndexTitle(const std::string &title, int index) const;

private:
    Outcome<std::vector<FetchedResultsSection>> fetchSections();
    void contextChanged(const ManagedObjectContext::ObjectChanges &changes);

    std::shared_ptr<ManagedObjectContext> _context;
    FetchRequest _request;
    std::optional<std::string> _sectionNameKey;
    std::optional<std::string> _cacheName;
    FetchedResultsControllerDelegate *_delegate = nullptr;
    std::vector<FetchedResultsSection> _sections;
    std::optional<std::uint64_t> _observer;
};

} // namespace platform::persistence
