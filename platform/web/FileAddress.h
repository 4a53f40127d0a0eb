// The one form in which the programs name a local file as a "file:" address. Every byte of the
// path outside the characters an address may carry as they are (letters, digits, "-", ".", "_",
// "~") and "/" is percent-encoded, so that whatever a folder is called, the address names it: a
// space or a byte that is not UTF-8 passes libcurl's address parser, a "#" never starts a
// fragment, a "?" never a query (for litehtml, which resolves the page's links, neither), a "%"
// is never read as the start of an encoded byte. NormalisedAddress::of reads every such address
// back: its path is the file's path, decoded, and the web view takes its scope and the files it
// reads from there.
//
//   /home/ana/my manuals/#2/index.html    file:///home/ana/my%20manuals/%232/index.html
//   /srv/a?b/r\xe9sum\xe9/index.html      file:///srv/a%3Fb/r%E9sum%E9/index.html
#pragma once

#include <filesystem>
#include <string>

namespace platform::web {

// The address of the path, made absolute (from the working folder) and lexically normal first;
// a folder's path with its final "/" keeps it.
std::string fileAddress(const std::filesystem::path &path);

} // namespace platform::web
