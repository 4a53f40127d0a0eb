// Fetch requests built by chaining: filters that join the request's condition with AND, sort
// keys, a limit, an offset and a range; and a one-call fetch of an entity's objects.
#pragma once

#include "platform/persistence/FetchRequest.h"
#include "platform/persistence/ManagedObjectContext.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class SLFetchRequest {
public:
    using AttributeValue = platform::persistence::AttributeValue;
    using Objects = std::vector<std::shared_ptr<platform::persistence::ManagedObject>>;

    explicit SLFetchRequest(std::string entityName);

    // The objects of the entity in the context, sorted by the key when one is given, at most
    // limit of them when limit >= 0; nothing when the fetch fails.
    static std::optional<Objects> executeFetchRequestInContext(
        platform::persistence::ManagedObjectContext &context, const std::string &entityName,
        const std::optional<std::string> &sortBy, bool ascending, int limit);

    // Throws std::invalid_argument for a format outside the condition language.
    SLFetchRequest &filterByPredicateWithFormat(std::string_view format,
                                                const std::vector<AttributeValue> &arguments = {});
    // With a condition already there, both hold (the earlier one first).
    SLFetchRequest &filterByPredicate(std::shared_ptr<const platform::persistence::Predicate> p);
    SLFetchRequest &filterNotNilForKey(const std::string &key);
    SLFetchRequest &filterByKeyValue(const std::string &key, AttributeValue value);
    SLFetchRequest &filterByKeyIntegerValue(const std::string &key, int value);
    SLFetchRequest &filterByKeyFloatValue(const std::string &key, float value);
    SLFetchRequest &filterByKeyDoubleValue(const std::string &key, double value);
    SLFetchRequest &filterByKeyBoolValue(const std::string &key, bool value);
    // Appended after the sort keys already there.
    SLFetchRequest &sortByKey(const std::string &key, bool ascending);
    SLFetchRequest &limit(int limit);
    SLFetchRequest &offset(int offset);
    // The limit, then the offset.
    SLFetchRequest &range(std::pair<int, int> limitAndOffset);

    const platform::persistence::FetchRequest &request() const { return _request; }

private:
    platform::persistence::FetchRequest _request;
};
