// The program's look at its product bundle before it starts: a wrong --bundle (a folder that is
// not there, an empty one, another program's) ends with a message naming the folder and what
// it lacks, not with an exception out of the first frame.
#pragma once

#include "platform/bundle/Bundle.h"

#include <filesystem>
#include <optional>
#include <string>

// Nothing when the bundle's folder holds what the program reads before it can show anything:
// Info.plist (the product's settings) and the instrument's scene documents (skins and fonts);
// else one sentence naming the folder and the first of them it lacks.
std::optional<std::string> productBundleProblem(const platform::Bundle &bundle);

// The sentence for the folder the main bundle was looked for in when none was found there (no
// --bundle, and no Info.plist in the folder beside the program): what it lacks, in the same
// words.
std::string absentBundleProblem(const std::filesystem::path &directory);

// The sentence for a scene document of the bundle that cannot be read, whether this check or
// the program's reading of it found why: "the bundle folder B has a F that cannot be read (R)".
std::string unreadableDocumentProblem(const platform::Bundle &bundle, const std::string &document,
                                      const std::string &reason);
