// The user defaults kept in one XML property-list file, by default
// $XDG_CONFIG_HOME/<application>/UserDefaults.plist. Every save replaces the file atomically,
// merging this process's changes into what other processes saved meanwhile. A file whose
// contents are damaged is moved aside (never deleted) and the store starts empty, which is said
// in the log and on stderr with the file and where it was moved, whatever stderr is; a
// file that cannot be read at all (no descriptor left, no permission, not a regular file) is
// left as it is and the session runs on the defaults without saving over it, which is said in
// the log and on stderr, whatever stderr is. A link is read through, and saves replace its
// target in the target's folder.
//
// Changes are saved in batches: the first change after a save asks for a save at the end of the
// main run loop's turn, which takes every change of that turn (each save flushes the disk twice,
// and a launch makes dozens of changes). synchronize() saves at once. A failed save is said
// once, with what failed and its cause (a folder put in the file's place fails the write, a FIFO
// the read that the merge needs), in the log and on stderr (whatever it is: the user's changes are
// kept only in memory meanwhile), and a failed batch save is tried again after a growing pause, not
// at every change, until one succeeds, which is said too. A save lock that another process holds
// (SaveLock.h) is never waited for while the program runs: the save is tried again every
// SaveLock::retryDelay seconds, said once, and lands soon after the lock is let go.
#pragma once

#include "platform/foundation/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class PlistUserDefaults final : public UserDefaults {
public:
    // Loads the file now; the folder and the file are created by the first save.
    explicit PlistUserDefaults(std::filesystem::path file);
    // Saves what is not yet saved.
    ~PlistUserDefaults() override;
    PlistUserDefaults(const PlistUserDefaults &) = delete;
    PlistUserDefaults &operator=(const PlistUserDefaults &) = delete;

    // The file of an application's user defaults under the XDG configuration folder.
    static std::filesystem::path fileForApplication(std::string_view applicationName);
    // The process's user defaults, for the main bundle's identifier; never destroyed.
    static PlistUserDefaults &standard();

    const std::filesystem::path &file() const { return _file; }

    bool hasObject(std::string_view key) const override;
    std::optional<std::string> stringForKey(std::string_view key) const override;
    bool boolForKey(std::string_view key) const override;
    int64_t integerForKey(std::string_view key) const override;
    double doubleForKey(std::string_view key) const override;

    bool setBool(std::string_view key, bool value) override;
    bool setInteger(std::string_view key, int64_t value) override;
    bool setFloat(std::string_view key, float value) override;
    bool setDouble(std::string_view key, double value) override;
    bool setString(std::string_view key, std::string_view value) override;
    bool removeObject(std::string_view key) override;
    // Under the save lock, next applies to the value the file holds then.
    bool updateInteger(std::string_view key, const std::function<int64_t(int64_t)> &next) override;

    // Under an exclusive lock on "<file>.lock" beside the file: reads the file again, puts this
    // process's changes over it, replaces it atomically; the values in memory become the merged
    // ones (with changes made meanwhile still on top). False at once when another process holds
    // the lock.
    bool synchronize() override;
    // The last save of a program that ends (also the destructor's): as synchronize, but waits
    // for the lock a moment (SaveLock::waitAtEnd), and a save whose lock is still held then is
    // said as lost.
    bool saveBeforeEnd();

    // Runs a batch's save: at the end of the main run loop's current turn when delay is 0, else
    // delay seconds later (a retry). False when nothing will run it; the store then saves at
    // once. RunLoop::callOnMain unless set otherwise.
    using SaveScheduler = std::function<bool(double delay, std::function<void()> save)>;
    void setSaveScheduler(SaveScheduler scheduler);

    // The pause before the first retry of a failed batch save, and the longest pause.
    static constexpr double firstRetryDelay = 1;
    static constexpr double longestRetryDelay = 64;

private:
    struct Values;
    // Lets a scheduled save reach the store only while it lives.
    struct Lifetime {
        std::mutex mutex;
        PlistUserDefaults *store = nullptr;
    };

    void load();
    // A save under the lock, waited for at most lockWait seconds; atEnd: a failure is the last.
    bool save(double lockWait, bool atEnd);
    // Asks the scheduler for a batch save; saves at once when it cannot.
    void scheduleSave(double delay);
    // A batch's save (or a retry's), and a retry after a longer pause when it fails.
    void saveBatch(bool retry);
    // Stores the value that makeValue makes (a null one removes the key) and records the change
    // for the next save; refuses a key with a NUL.
    template <class MakeValue> bool change(std::string_view key, MakeValue &&makeValue);

    const std::filesystem::path _file;
    // Guards the values; the save mutex orders whole saves so an older snapshot can never be
    // written after a newer one.
    mutable std::mutex _mutex;
    std::mutex _saveMutex;
    std::unique_ptr<Values> _values;
    std::shared_ptr<Lifetime> _lifetime;
};

} // namespace platform
