// Fetching into sections, and telling a change set as the difference of two fetches.
#include "platform/persistence/FetchedResultsController.h"

#include "platform/log/SystemLog.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <map>
#include <set>

namespace platform::persistence {
namespace {

// Objects with no value share the section with the empty name. A text names its section as it is,
// unquoted. Any other value uses its condition text, so the integer 5 gives "5" and true gives
// "TRUE".
std::string sectionName(const AttributeValue &value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return {};
    }
    if (const auto *text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return attributeValueText(value);
}

// The first character (all of its UTF-8 bytes), a letter of the ASCII range in upper case.
std::string indexTitle(const std::string &name) {
    if (name.empty()) {
        return {};
    }
    // UTF-8 continuation bytes have 10 as their top two bits, so the loop takes them into the
    // title: "élan" gives both bytes of "é". Only a one-byte character is put in upper case, so
    // "apple" gives "A".
    std::size_t length = 1;
    while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xc0) == 0x80) {
        ++length;
    }
    std::string title = name.substr(0, length);
    if (length == 1) {
        title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    }
    return title;
}

// Where an object stood in one fetch, for comparing its old and new positions.
struct Place {
    IndexPath path;
    // Among the objects of the section that are in both fetches.
    int rankAmongKept = 0;
};
using Places = std::map<const ManagedObject *, Place>;

// Ranks count only kept objects and restart at 0 in each section; any other object gets -1. Take
// old [A, B, C] and new [A, X, C], where B went and X came: A and C rank 0 and 1 both times, so
// neither counts as moved.
Places placesOf(const std::vector<FetchedResultsSection> &sections,
                const std::set<const ManagedObject *> &kept) {
    Places places;
    for (std::size_t section = 0; section < sections.size(); ++section) {
        int rank = 0;
        const auto &objects = sections[section].objects;
        for (std::size_t row = 0; row < objects.size(); ++row) {
            const ManagedObject *object = objects[row].get();
            places[object] = {{static_cast<int>(section), static_cast<int>(row)},
                              kept.contains(object) ? rank++ : -1};
        }
    }
    return places;
}

// Objects are matched between fetches by address, so an object found again must be the same shared
// object to count as kept.
std::set<const ManagedObject *> objectsOf(const std::vector<FetchedResultsSection> &sections) {
    std::set<const ManagedObject *> objects;
    for (const auto &section : sections) {
        for (const auto &object : section.objects) {
            objects.insert(object.get());
        }
    }
    return objects;
}

} // namespace

FetchedResultsController::FetchedResultsController(std::shared_ptr<ManagedObjectContext> context,
                                                   FetchRequest request,
                                                   std::optional<std::string> sectionNameKey,
                                                   std::optional<std::string> cacheName)
    : _context(std::move(context)), _request(std::move(request)),
      _sectionNameKey(std::move(sectionNameKey)), _cacheName(std::move(cacheName)) {
    // Every method reaches the context without checking it.
    assert(_context);
}

FetchedResultsController::~FetchedResultsController() {
    // The observer's callback holds this controller's address, so it is taken off the context
    // before the controller is gone.
    if (_observer) {
        _context->removeChangeObserver(*_observer);
    }
}

Outcome<std::vector<FetchedResultsSection>> FetchedResultsController::fetchSections() {
    if (_sectionNameKey) {
        // An entity the model does not know passes this check; only a known entity that lacks the
        // key fails here.
        const EntityDescription *entity =
            _context->coordinator()->model()->entity(_request.entityName);
        if (entity && !entity->attribute(*_sectionNameKey)) {
            return Failure{"\"" + *_sectionNameKey + "\" is no attribute of " + entity->name()};
        }
    }
    auto objects = _context->execute(_request);
    if (!objects) {
        return Failure{objects.error()};
    }
    std::vector<FetchedResultsSection> sections;
    std::map<std::string, std::size_t> byName;
    for (auto &object : objects.value()) {
        const std::string name =
            _sectionNameKey ? sectionName(object->value(*_sectionNameKey)) : "";
        // Sections come in the order their names first appear, and each gathers every object of
        // its name even when they are not adjacent. Section keys a, b, a give section a with the
        // first and third objects, then section b.
        auto [found, added] = byName.try_emplace(name, sections.size());
        if (added) {
            sections.push_back({name, indexTitle(name), {}});
        }
        sections[found->second].objects.push_back(std::move(object));
    }
    return sections;
}

Outcome<void> FetchedResultsController::performFetch() {
    auto sections = fetchSections();
    // A failed fetch leaves the sections and the observing as they were.
    if (!sections) {
        return Failure{sections.error()};
    }
    _sections = std::move(sections.value());
    // The observer is added only once, so fetching again does not run contextChanged twice for one
    // change set.
    if (!_observer) {
        _observer =
            _context->addChangeObserver([this](const ManagedObjectContext::ObjectChanges &changes) {
                contextChanged(changes);
            });
    }
    return {};
}

void FetchedResultsController::contextChanged(const ManagedObjectContext::ObjectChanges &changes) {
    auto fetched = fetchSections();
    // After a failed fetch the old sections stay, and the delegate hears nothing of this change
    // set.
    if (!fetched) {
        systemLog(LogLevel::error, "fetched results not brought up to date: %s",
                  fetched.error().c_str());
        return;
    }
    // The old sections are kept for comparing. _sections already holds the new ones while the
    // delegate is told.
    const std::vector<FetchedResultsSection> old =
        std::exchange(_sections, std::move(fetched.value()));

    std::set<std::string> oldNames, newNames;
    for (const auto &section : old) {
        oldNames.insert(section.name);
    }
    for (const auto &section : _sections) {
        newNames.insert(section.name);
    }
    const std::set<const ManagedObject *> before = objectsOf(old);
    const std::set<const ManagedObject *> after = objectsOf(_sections);
    std::set<const ManagedObject *> kept;
    // set_intersection needs sorted ranges, which std::set gives in the order of the pointers.
    std::set_intersection(before.begin(), before.end(), after.begin(), after.end(),
                          std::inserter(kept, kept.end()));
    const Places oldPlaces = placesOf(old, kept);
    const Places newPlaces = placesOf(_sections, kept);
    // Only objects the context reports as updated can be told as moved or updated. A kept object
    // that shifts only because of insertions or deletions around it is not told at all.
    std::set<const ManagedObject *> updated;
    for (const auto &object : changes.updated) {
        updated.insert(object.get());
    }

    struct Change {
        std::shared_ptr<ManagedObject> object;
        std::optional<IndexPath> from, to;
        FetchedResultsChange type;
    };
    std::vector<Change> objectChanges;
    // Deletions are listed in the order of the old sections, insertions in the order of the new.
    for (const auto &section : old) {
        for (const auto &object : section.objects) {
            if (!after.contains(object.get())) {
                objectChanges.push_back({object, oldPlaces.at(object.get()).path, std::nullopt,
                                         FetchedResultsChange::remove});
            }
        }
    }
    for (const auto &section : _sections) {
        for (const auto &object : section.objects) {
            if (!before.contains(object.get())) {
                objectChanges.push_back({object, std::nullopt, newPlaces.at(object.get()).path,
                                         FetchedResultsChange::insert});
            }
        }
    }
    // Only a changed object moves: the others keep their order among the objects that stay,
    // whatever insertions and deletions do around them.
    std::vector<Change> moves, updates;
    for (const auto &section : _sections) {
        for (const auto &object : section.objects) {
            if (!kept.contains(object.get()) || !updated.contains(object.get())) {
                continue;
            }
            const Place &from = oldPlaces.at(object.get());
            const Place &to = newPlaces.at(object.get());
            // An object whose section name changes moves even if its row stays the same. One whose
            // row differs only because others came or went keeps its rank among kept objects, so
            // it is told as updated.
            const bool moved =
                old[static_cast<std::size_t>(from.path.section)].name != section.name ||
                from.rankAmongKept != to.rankAmongKept;
            (moved ? moves : updates)
                .push_back({object, from.path, to.path,
                            moved ? FetchedResultsChange::move : FetchedResultsChange::update});
        }
    }
    // All moves are told before any update, whatever their positions.
    objectChanges.insert(objectChanges.end(), moves.begin(), moves.end());
    objectChanges.insert(objectChanges.end(), updates.begin(), updates.end());

    std::vector<std::pair<int, FetchedResultsChange>> sectionChanges;
    // Sections are matched by name. A name that is gone is removed at its old index, and a new
    // name is inserted at its new index. A section whose index only shifts is not told.
    for (std::size_t index = 0; index < old.size(); ++index) {
        if (!newNames.contains(old[index].name)) {
            sectionChanges.emplace_back(static_cast<int>(index), FetchedResultsChange::remove);
        }
    }
    for (std::size_t index = 0; index < _sections.size(); ++index) {
        if (!oldNames.contains(_sections[index].name)) {
            sectionChanges.emplace_back(static_cast<int>(index), FetchedResultsChange::insert);
        }
    }
    // With no delegate the new sections are still kept, so the next change set is computed against
    // them.
    if (!_delegate || (objectChanges.empty() && sectionChanges.empty())) {
        return;
    }
    // The delegate may replace this controller's delegate while it is told; it stays the one
    // told for this change set.
    FetchedResultsControllerDelegate &told = *_delegate;
    told.controllerWillChangeContent(*this);
    for (const auto &[index, type] : sectionChanges) {
        // A removed section exists only in the old sections, and its index counts there; an
        // inserted section is taken from the new ones.
        const auto &section = type == FetchedResultsChange::remove
                                  ? old[static_cast<std::size_t>(index)]
                                  : _sections[static_cast<std::size_t>(index)];
        told.controllerDidChangeSection(*this, section, index, type);
    }
    for (const Change &change : objectChanges) {
        told.controllerDidChangeObject(*this, change.object, change.from, change.type, change.to);
    }
    told.controllerDidChangeContent(*this);
}

const std::shared_ptr<ManagedObject> &
FetchedResultsController::objectAtIndexPath(IndexPath indexPath) const {
    // The path is checked only by assert, which NDEBUG turns off.
    assert(indexPath.section >= 0 && std::size_t(indexPath.section) < _sections.size());
    const auto &objects = _sections[static_cast<std::size_t>(indexPath.section)].objects;
    assert(indexPath.row >= 0 && std::size_t(indexPath.row) < objects.size());
    return objects[static_cast<std::size_t>(indexPath.row)];
}

std::optional<IndexPath>
FetchedResultsController::indexPathForObject(const ManagedObject &object) const {
    // A linear scan, section by section, by address. An equal but distinct object, or one not
    // fetched, gives none.
    for (std::size_t section = 0; section < _sections.size(); ++section) {
        const auto &objects = _sections[section].objects;
        for (std::size_t row = 0; row < objects.size(); ++row) {
            if (objects[row].get() == &object) {
                return IndexPath{static_cast<int>(section), static_cast<int>(row)};
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> FetchedResultsController::sectionIndexTitles() const {
    std::vector<std::string> titles;
    for (const auto &section : _sections) {
        // A linear find keeps each title where it first appears. Sections with an empty name add
        // an empty title, and sections with the same first character share one title.
        if (std::find(titles.begin(), titles.end(), section.indexTitle) == titles.end()) {
            titles.push_back(section.indexTitle);
        }
    }
    return titles;
}

int FetchedResultsController::sectionForSectionIndexTitle(const std::string &title,
                                                          int index) const {
    // The first section with the title wins. An unknown title gives back the index passed in,
    // whatever its value.
    for (std::size_t section = 0; section < _sections.size(); ++section) {
        if (_sections[section].indexTitle == title) {
            return static_cast<int>(section);
        }
    }
    return index;
}

} // namespace platform::persistence
