// A named place, kept in a store: its name, its place in an order and its kind, all texts. The
// values live in the stored object; this class only names them.
#pragma once

#include "platform/persistence/ManagedObjectContext.h"

#include <memory>
#include <optional>
#include <string>

class GPLocation {
public:
    static constexpr const char *className = "GPLocation";

    // The object must be of the entity "Location" or one below it.
    explicit GPLocation(std::shared_ptr<platform::persistence::ManagedObject> object);
    // A new place inserted into the context.
    static GPLocation initInContext(platform::persistence::ManagedObjectContext &context);

    std::optional<std::string> name() const { return text("name"); }
    void setName(const std::optional<std::string> &name) { setText("name", name); }
    std::optional<std::string> order() const { return text("order"); }
    void setOrder(const std::optional<std::string> &order) { setText("order", order); }
    std::optional<std::string> kind() const { return text("kind"); }
    void setKind(const std::optional<std::string> &kind) { setText("kind", kind); }

    const std::shared_ptr<platform::persistence::ManagedObject> &object() const { return _object; }

protected:
    std::optional<std::string> text(const char *key) const;
    void setText(const char *key, const std::optional<std::string> &text);
    std::optional<double> number(const char *key) const;
    void setNumber(const char *key, std::optional<double> number);

private:
    std::shared_ptr<platform::persistence::ManagedObject> _object;
};
