// A scene document the bundle holds but the program cannot take: it could not be opened or read
// (no descriptor left), it is not well-formed, the store's model refuses what it holds, or it
// lacks a part the instrument looks for. It is the framework's message error, so that whoever
// takes those takes it too, and names the document besides: a program that meets one ends with
// a message naming the file and why, not with a crash report, since the fault lies in the bundle.
#pragma once

#include "vorlund/MetaStoreException.h"

#include <string>

class UnreadableBundleDocument : public vorlund::MetaStoreException {
public:
    // The reason is the exception's message.
    UnreadableBundleDocument(std::string file, const vorlund::MStringCRef &reason,
                             const char *source, int32_t line)
        : MetaStoreException(reason, source, line), _file(std::move(file)) {}

    // The document's name in the bundle ("skin_hud_container.xml").
    const std::string &file() const noexcept { return _file; }
    // "skin_hud_container.xml cannot be read (Missing modelId in MetaStore xml tag)".
    std::string sentence() const { return _file + " cannot be read (" + reason() + ")"; }
    // Why, in the words of the system, the parser, the reader or the instrument.
    std::string reason() const { return message().toUtf8(); }

private:
    std::string _file;
};
