// The user-defaults store over libplist: a dictionary in memory, saved as XML with an atomic
// file replacement once per batch of changes.
#include "platform/foundation/PlistUserDefaults.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveLock.h"
#include "platform/foundation/SaveTroubleReport.h"
#include "platform/foundation/XdgDirectories.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A read-modify-write of a whole number, with the count of changes when it was made.
struct Update {
    uint64_t generation = 0;
    std::function<int64_t(int64_t)> next;
};

// A key this process changed since its last save, with the count of changes at its last change:
// either the new value (null for a removal) or, when updates is not empty, the updates to apply
// in order to whatever the file holds when it is saved.
struct Change {
    PropertyList value;
    std::vector<Update> updates;
    uint64_t generation = 0;
};
using Changes = std::map<std::string, Change, std::less<>>;

std::string keyText(std::string_view key) {
    return std::string(key);
}

std::string shortestText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
            text.front() == '\r' || text.front() == '\f' || text.front() == '\v')) {
        text.remove_prefix(1);
    }
    return text;
}

// The leading decimal number of a text (blanks and a "+" allowed before it), or 0.
double leadingNumber(std::string_view text) {
    text = skipBlanks(text);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
        return 0;
    }
    return value;
}

bool textMeansTrue(std::string_view text) {
    text = skipBlanks(text);
    if (text.empty()) {
        return false;
    }
    if (text.front() == 'Y' || text.front() == 'y' || text.front() == 'T' || text.front() == 't') {
        return true;
    }
    if (text.front() == '+' || text.front() == '-') {
        text.remove_prefix(1);
    }
    while (text.starts_with('0')) {
        text.remove_prefix(1);
    }
    return !text.empty() && text.front() >= '1' && text.front() <= '9';
}

plist_t findNode(plist_t root, std::string_view key) {
    return plist_dict_get_item(root, keyText(key).c_str());
}

plist_type kindOf(plist_t node) {
    return node ? plist_get_node_type(node) : PLIST_NONE;
}

int64_t integerOf(plist_t node) {
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<int64_t>(value);
}

double realOf(plist_t node) {
    double value = 0;
    plist_get_real_val(node, &value);
    return value;
}

bool booleanOf(plist_t node) {
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

std::string stringOf(plist_t node) {
    return propertyListString(node).value_or("");
}

int64_t clampToInteger(double value);
double leadingNumber(std::string_view text);
std::string stringOf(plist_t node);

// A whole number as integerForKey reads it.
int64_t integerValueOf(plist_t node) {
    switch (kindOf(node)) {
    case PLIST_UINT:
        return integerOf(node);
    case PLIST_REAL:
        return clampToInteger(realOf(node));
    case PLIST_BOOLEAN:
        return booleanOf(node) ? 1 : 0;
    case PLIST_STRING:
        return clampToInteger(leadingNumber(stringOf(node)));
    default:
        return 0;
    }
}

int64_t clampToInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9223372036854775807.0) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -9223372036854775808.0) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

bool holdsNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Puts the changes over the dictionary.
void applyChanges(plist_t root, const Changes &changes) {
    for (const auto &[key, change] : changes) {
        if (!change.updates.empty()) {
            int64_t value = integerValueOf(plist_dict_get_item(root, key.c_str()));
            for (const Update &update : change.updates) {
                value = update.next(value);
            }
            plist_dict_set_item(root, key.c_str(), plist_new_uint(static_cast<uint64_t>(value)));
        } else if (change.value) {
            plist_dict_set_item(root, key.c_str(), plist_copy(change.value.get()));
        } else {
            plist_dict_remove_item(root, key.c_str());
        }
    }
}

Changes copyOf(const Changes &changes) {
    Changes copy;
    for (const auto &[key, change] : changes) {
        copy.emplace(key,
                     Change{PropertyList(change.value ? plist_copy(change.value.get()) : nullptr),
                            change.updates, change.generation});
    }
    return copy;
}

} // namespace

struct PlistUserDefaults::Values {
    explicit Values(const std::filesystem::path &file)
        : report("user defaults " + file.string(), "trying again later") {}

    PropertyList root{plist_new_dict()};
    // Counts changes.
    uint64_t generation = 0;
    // What this process changed since its last save.
    Changes changes;
    // Set when the file found at start could not be read, or was damaged and could not be
    // moved aside: saving would replace it. Nothing is saved for the rest of the session.
    bool savingRefused = false;
    PlistUserDefaults::SaveScheduler scheduler = &RunLoop::callOnMain;
    // A batch save is asked for and has not run yet.
    bool saveScheduled = false;
    // Why saves fail since the last one that succeeded (said once while it lasts), and whether a
    // retry is asked for.
    SaveTroubleReport report;
    bool retryPending = false;
    double retryDelay = PlistUserDefaults::firstRetryDelay;

    // Notes a change; true when a batch save must be asked for. Under the mutex.
    bool noteChange() {
        ++generation;
        if (savingRefused || saveScheduled ||
            (report.trouble() != SaveTrouble::none && retryPending)) {
            return false;
        }
        saveScheduled = true;
        return true;
    }
};

namespace {

// Under the save lock (waited for at most lockWait seconds): the file's dictionary as it is now,
// with the changes over it, written back atomically. A file that cannot be used now is kept aside
// as at start.
Outcome<void> saveMerged(const std::filesystem::path &file, const Changes &changes,
                         PropertyList &merged, double lockWait) {
    if (Outcome<void> folder = createPrivateFolder(file.parent_path()); !folder) {
        return folder;
    }
    SaveLock saveLock(file);
    if (Outcome<void> locked = saveLock.lock(lockWait); !locked) {
        return locked;
    }
    const std::filesystem::path target = finalLinkTarget(file);
    PropertyListReading reading = readPropertyListDictionary(target);
    using Outcome = PropertyListReading::Outcome;
    switch (reading.outcome) {
    case Outcome::read:
        merged = std::move(reading.root);
        break;
    case Outcome::missing:
        merged.reset(plist_new_dict());
        break;
    case Outcome::unreadable:
        // A folder in the file's place is what the write cannot go past: no file can be renamed
        // over it, whatever it holds.
        if (std::error_code unknown;
            std::filesystem::is_directory(std::filesystem::symlink_status(target, unknown))) {
            return Failure{"cannot write " + target.string() + ": " + std::strerror(EISDIR),
                           EISDIR};
        }
        // Perhaps for a moment only (no descriptor left): a later save tries again.
        return Failure{"cannot read " + target.string() + " (" + reading.problem + ")"};
    case Outcome::damaged: {
        std::string error;
        const auto keptAs = moveAside(target, error);
        if (!keptAs) {
            return Failure{error};
        }
        // Damaged since this run read it: what it held is lost to this run too.
        systemLogAndStandardError(LogLevel::error,
                                  "user defaults %s cannot be used (%s); kept as %s, and saved "
                                  "anew: this run's changes over the defaults",
                                  target.c_str(), reading.problem.c_str(), keptAs->c_str());
        merged.reset(plist_new_dict());
        break;
    }
    }
    applyChanges(merged.get(), changes);
    return replaceFileAtomically(target, propertyListXml(merged.get()));
}

} // namespace

PlistUserDefaults::PlistUserDefaults(std::filesystem::path file)
    : _file(std::move(file)), _values(std::make_unique<Values>(_file)),
      _lifetime(std::make_shared<Lifetime>()) {
    _lifetime->store = this;
    load();
}

PlistUserDefaults::~PlistUserDefaults() {
    {
        std::lock_guard lock(_lifetime->mutex);
        _lifetime->store = nullptr;
    }
    saveBeforeEnd();
}

void PlistUserDefaults::setSaveScheduler(SaveScheduler scheduler) {
    std::lock_guard lock(_mutex);
    _values->scheduler = std::move(scheduler);
}

void PlistUserDefaults::scheduleSave(double delay) {
    const bool retry = delay > 0;
    std::function<void()> save = [lifetime = std::weak_ptr<Lifetime>(_lifetime), retry] {
        if (const std::shared_ptr<Lifetime> living = lifetime.lock()) {
            std::lock_guard lock(living->mutex);
            if (living->store) {
                living->store->saveBatch(retry);
            }
        }
    };
    SaveScheduler scheduler;
    {
        std::lock_guard lock(_mutex);
        scheduler = _values->scheduler;
    }
    if (scheduler && scheduler(delay, std::move(save))) {
        return;
    }
    if (!retry) {
        // No run loop to end a turn: every change is its own batch.
        saveBatch(false);
        return;
    }
    // Without a loop there is no retry; the next change or synchronize tries again.
    std::lock_guard lock(_mutex);
    _values->retryPending = false;
}

void PlistUserDefaults::saveBatch(bool retry) {
    {
        std::lock_guard lock(_mutex);
        (retry ? _values->retryPending : _values->saveScheduled) = false;
    }
    if (synchronize()) {
        return;
    }
    double delay = 0;
    {
        std::lock_guard lock(_mutex);
        if (_values->retryPending || _values->savingRefused) {
            return;
        }
        _values->retryPending = true;
        if (_values->report.trouble() == SaveTrouble::lockHeld) {
            delay = SaveLock::retryDelay;
        } else {
            delay = _values->retryDelay;
            _values->retryDelay = std::min(2 * delay, longestRetryDelay);
        }
    }
    scheduleSave(delay);
}

std::filesystem::path PlistUserDefaults::fileForApplication(std::string_view applicationName) {
    return configHome() / std::string(applicationName) / "UserDefaults.plist";
}

PlistUserDefaults &PlistUserDefaults::standard() {
    // Never destroyed: devices that outlive static destruction may still use it.
    static PlistUserDefaults *const standard = [] {
        return new PlistUserDefaults(fileForApplication(Bundle::mainIdentifier()));
    }();
    return *standard;
}

void PlistUserDefaults::load() {
    // A link (into a folder of dotfiles, say) is read through, and saves replace its target.
    const std::filesystem::path file = finalLinkTarget(_file);
    // The file as the user knows it, and where a link led.
    const std::string named =
        file == _file ? file.string() : _file.string() + " (a link to " + file.string() + ")";
    removeAbandonedTemporaryFiles(file);
    PropertyListReading reading = readPropertyListDictionary(file);
    using Outcome = PropertyListReading::Outcome;
    switch (reading.outcome) {
    case Outcome::read:
        _values->root = std::move(reading.root);
        return;
    case Outcome::missing:
        return;
    case Outcome::unreadable:
        // Nothing is known of what the file holds, and the cause may pass (no descriptor left
        // for a moment): the file stays as it is for the next launch. Whatever the user changes
        // in this session is lost at its end, which they learn now, wherever stderr goes.
        _values->savingRefused = true;
        systemLogAndStandardError(LogLevel::error,
                                  "user defaults %s cannot be read (%s); this session runs on "
                                  "the defaults and leaves the file as it is: changes made in "
                                  "it are not saved",
                                  named.c_str(), reading.problem.c_str());
        return;
    case Outcome::damaged:
        break;
    }
    // Whatever the file holds stays on disk for the user to recover; the program goes on with
    // its defaults. Said wherever stderr goes: only the message tells the user where their
    // settings were put.
    std::string error;
    if (const auto keptAs = moveAside(file, error)) {
        systemLogAndStandardError(LogLevel::error,
                                  "user defaults %s cannot be used (%s); kept as %s, and this "
                                  "run starts from the defaults",
                                  named.c_str(), reading.problem.c_str(), keptAs->c_str());
    } else {
        _values->savingRefused = true;
        systemLogAndStandardError(LogLevel::error,
                                  "user defaults %s cannot be used (%s) nor kept aside (%s); "
                                  "this session runs on the defaults and leaves the file as "
                                  "it is: changes made in it are not saved",
                                  named.c_str(), reading.problem.c_str(), error.c_str());
    }
}

bool PlistUserDefaults::hasObject(std::string_view key) const {
    std::lock_guard lock(_mutex);
    return findNode(_values->root.get(), key) != nullptr;
}

std::optional<std::string> PlistUserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    plist_t node = findNode(_values->root.get(), key);
    switch (kindOf(node)) {
    case PLIST_STRING:
        return stringOf(node);
    case PLIST_UINT:
        return std::to_string(integerOf(node));
    case PLIST_REAL:
        return shortestText(realOf(node));
    case PLIST_BOOLEAN:
        return booleanOf(node) ? "1" : "0";
    default:
        return std::nullopt;
    }
}

bool PlistUserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    plist_t node = findNode(_values->root.get(), key);
    switch (kindOf(node)) {
    case PLIST_BOOLEAN:
        return booleanOf(node);
    case PLIST_UINT:
        return integerOf(node) != 0;
    case PLIST_REAL:
        return realOf(node) != 0;
    case PLIST_STRING:
        return textMeansTrue(stringOf(node));
    default:
        return false;
    }
}

int64_t PlistUserDefaults::integerForKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    return integerValueOf(findNode(_values->root.get(), key));
}

double PlistUserDefaults::doubleForKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    plist_t node = findNode(_values->root.get(), key);
    switch (kindOf(node)) {
    case PLIST_REAL:
        return realOf(node);
    case PLIST_UINT:
        return static_cast<double>(integerOf(node));
    case PLIST_BOOLEAN:
        return booleanOf(node) ? 1 : 0;
    case PLIST_STRING:
        return leadingNumber(stringOf(node));
    default:
        return 0;
    }
}

template <class MakeValue>
bool PlistUserDefaults::change(std::string_view key, MakeValue &&makeValue) {
    if (holdsNul(key)) {
        systemLog(LogLevel::error, "user defaults: a key holding a NUL character is refused");
        return false;
    }
    PropertyList value(makeValue());
    bool askForSave = false;
    {
        std::lock_guard lock(_mutex);
        const std::string keyString = keyText(key);
        plist_t stored = plist_dict_get_item(_values->root.get(), keyString.c_str());
        if (value ? stored && kindOf(stored) == kindOf(value.get()) &&
                        plist_compare_node_value(stored, value.get())
                  : !stored) {
            return true;
        }
        if (value) {
            plist_dict_set_item(_values->root.get(), keyString.c_str(), plist_copy(value.get()));
        } else {
            plist_dict_remove_item(_values->root.get(), keyString.c_str());
        }
        askForSave = _values->noteChange();
        _values->changes[keyString] = Change{std::move(value), {}, _values->generation};
    }
    if (askForSave) {
        scheduleSave(0);
    }
    return true;
}

bool PlistUserDefaults::updateInteger(std::string_view key,
                                      const std::function<int64_t(int64_t)> &next) {
    if (holdsNul(key)) {
        systemLog(LogLevel::error, "user defaults: a key holding a NUL character is refused");
        return false;
    }
    bool askForSave = false;
    {
        std::lock_guard lock(_mutex);
        const std::string keyString = keyText(key);
        const int64_t value = next(integerValueOf(findNode(_values->root.get(), key)));
        plist_dict_set_item(_values->root.get(), keyString.c_str(),
                            plist_new_uint(static_cast<uint64_t>(value)));
        askForSave = _values->noteChange();
        const auto found = _values->changes.find(keyString);
        if (found != _values->changes.end() && found->second.updates.empty()) {
            // After a plain write of this process the value is known: it stays a plain write.
            found->second.value.reset(plist_new_uint(static_cast<uint64_t>(value)));
            found->second.generation = _values->generation;
        } else {
            Change &change =
                found != _values->changes.end() ? found->second : _values->changes[keyString];
            change.updates.push_back(Update{_values->generation, next});
            change.generation = _values->generation;
        }
    }
    if (askForSave) {
        scheduleSave(0);
    }
    return true;
}

bool PlistUserDefaults::setBool(std::string_view key, bool value) {
    return change(key, [&] { return plist_new_bool(value); });
}

bool PlistUserDefaults::setInteger(std::string_view key, int64_t value) {
    return change(key, [&] { return plist_new_uint(static_cast<uint64_t>(value)); });
}

bool PlistUserDefaults::setFloat(std::string_view key, float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    double widened = value;
    std::from_chars(text, result.ptr, widened);
    return setDouble(key, widened);
}

bool PlistUserDefaults::setDouble(std::string_view key, double value) {
    return change(key, [&] { return plist_new_real(value); });
}

bool PlistUserDefaults::setString(std::string_view key, std::string_view value) {
    if (holdsNul(value)) {
        systemLog(LogLevel::error, "user defaults: a text holding a NUL character is refused");
        return false;
    }
    return change(key, [&] { return plist_new_string(std::string(value).c_str()); });
}

bool PlistUserDefaults::removeObject(std::string_view key) {
    return change(key, [] { return plist_t(nullptr); });
}

bool PlistUserDefaults::synchronize() {
    return save(0, false);
}

bool PlistUserDefaults::saveBeforeEnd() {
    return save(SaveLock::waitAtEnd, true);
}

bool PlistUserDefaults::save(double lockWait, bool atEnd) {
    std::lock_guard saving(_saveMutex);
    Changes changes;
    uint64_t generation = 0;
    {
        std::lock_guard lock(_mutex);
        if (_values->changes.empty()) {
            return true;
        }
        if (_values->savingRefused) {
            // Said once, when the file was found unusable.
            return false;
        }
        changes = copyOf(_values->changes);
        generation = _values->generation;
    }
    PropertyList merged;
    const Outcome<void> saved = saveMerged(_file, changes, merged, lockWait);
    std::lock_guard lock(_mutex);
    if (!saved) {
        // A save that waits for a lock was promised for when it is free: the end breaks that.
        if (atEnd && SaveLock::heldByAnother(saved.failure())) {
            _values->report.lost(saved.failure());
        } else {
            _values->report.failed(saved.failure());
        }
        return false;
    }
    _values->report.succeeded();
    _values->retryDelay = firstRetryDelay;
    // Changes made while this save ran stay pending and on top of what the file now holds; of
    // the updates of a key, only those not in the save.
    for (auto change = _values->changes.begin(); change != _values->changes.end();) {
        if (change->second.generation <= generation) {
            change = _values->changes.erase(change);
            continue;
        }
        std::erase_if(change->second.updates,
                      [&](const Update &update) { return update.generation <= generation; });
        ++change;
    }
    applyChanges(merged.get(), _values->changes);
    _values->root = std::move(merged);
    return true;
}

} // namespace platform
