// Chained fetch requests.
#include "app/shell/SLFetchRequest.h"

#include <stdexcept>

using namespace platform::persistence;

SLFetchRequest::SLFetchRequest(std::string entityName) {
    _request.entityName = std::move(entityName);
}

std::optional<SLFetchRequest::Objects> SLFetchRequest::executeFetchRequestInContext(
    ManagedObjectContext &context, const std::string &entityName,
    const std::optional<std::string> &sortBy, bool ascending, int limit) {
    SLFetchRequest fetch(entityName);
    if (sortBy) {
        fetch.sortByKey(*sortBy, ascending);
    }
    // Any negative limit leaves the request's limit unset; 0 is passed on as given.
    if (limit >= 0) {
        fetch.limit(limit);
    }
    auto objects = context.execute(fetch.request());
    // The context's error is dropped; callers learn only that the fetch failed.
    if (!objects) {
        return std::nullopt;
    }
    return std::move(objects).value();
}

SLFetchRequest &
SLFetchRequest::filterByPredicateWithFormat(std::string_view format,
                                            const std::vector<AttributeValue> &arguments) {
    auto predicate = Predicate::parse(format, arguments);
    if (!predicate) {
        // The parser's message becomes the exception's text.
        throw std::invalid_argument(predicate.error());
    }
    return filterByPredicate(predicate.value());
}

SLFetchRequest &SLFetchRequest::filterByPredicate(std::shared_ptr<const Predicate> predicate) {
    // The first filter is taken as it is; each later one is ANDed onto the whole condition so far,
    // so three filters a, b, c give both(both(a, b), c).
    _request.predicate =
        _request.predicate ? Predicate::both(_request.predicate, std::move(predicate)) : predicate;
    return *this;
}

SLFetchRequest &SLFetchRequest::filterNotNilForKey(const std::string &key) {
    return filterByPredicateWithFormat("%K != nil", {key});
}

SLFetchRequest &SLFetchRequest::filterByKeyValue(const std::string &key, AttributeValue value) {
    return filterByPredicateWithFormat("%K = %@", {key, std::move(value)});
}

SLFetchRequest &SLFetchRequest::filterByKeyIntegerValue(const std::string &key, int value) {
    // Widened to std::int64_t, as a float is to double below: the two number alternatives of
    // AttributeValue that GPLocation reads back.
    return filterByKeyValue(key, std::int64_t(value));
}

SLFetchRequest &SLFetchRequest::filterByKeyFloatValue(const std::string &key, float value) {
    return filterByKeyValue(key, double(value));
}

SLFetchRequest &SLFetchRequest::filterByKeyDoubleValue(const std::string &key, double value) {
    return filterByKeyValue(key, value);
}

SLFetchRequest &SLFetchRequest::filterByKeyBoolValue(const std::string &key, bool value) {
    // Passed unchanged, it stays the bool alternative rather than becoming a number.
    return filterByKeyValue(key, value);
}

SLFetchRequest &SLFetchRequest::sortByKey(const std::string &key, bool ascending) {
    _request.sortDescriptors.push_back({key, ascending});
    return *this;
}

SLFetchRequest &SLFetchRequest::limit(int limit) {
    // Each call replaces the earlier limit; offset does likewise.
    _request.fetchLimit = limit;
    return *this;
}

SLFetchRequest &SLFetchRequest::offset(int offset) {
    _request.fetchOffset = offset;
    return *this;
}

SLFetchRequest &SLFetchRequest::range(std::pair<int, int> limitAndOffset) {
    // Example: range({20, 40}) fetches at most 20 objects after skipping the first 40.
    return limit(limitAndOffset.first).offset(limitAndOffset.second);
}
