// What to fetch: the objects of an entity (and of the entities below it) that meet a condition,
// in the order of the sort keys, at most limit of them after skipping offset.
#pragma once

#include "platform/persistence/Predicate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::persistence {

struct SortDescriptor {
    std::string key;
    bool ascending = true;
};

struct FetchRequest {
    std::string entityName;
    // None: every object of the entity.
    std::shared_ptr<const Predicate> predicate;
    std::vector<SortDescriptor> sortDescriptors;
    // None: no limit.
    std::optional<int> fetchLimit;
    int fetchOffset = 0;
};

} // namespace platform::persistence
