// Why the user's translations could not be written, in the words of the translations editor's
// alert: the cause that the failed call's errno names (a full disk, a read-only folder, a file
// where a folder should be, a folder where the file goes) with the place it concerns, by its
// name alone (the alert's lines are narrow; the line the store logs names the whole path).
// Another cause is left to the system's own words.
#pragma once

#include "platform/Outcome.h"

#include <filesystem>
#include <string>

struct TranslationsSaveProblem {
    // The key of the application table's sentence (BundleNames::Text), whose "%@" takes the
    // place; null where the failure's own message says it.
    const char *textKey = nullptr;
    std::string place;

    // From the failure of a save of the user file, as the folders stand now.
    static TranslationsSaveProblem of(const platform::Failure &failure,
                                      const std::filesystem::path &file);
};
