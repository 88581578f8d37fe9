// SPDX-License-Identifier: MIT
#pragma once

// The edits the installer's helper makes, as plain functions over text, with no system call:
// the user's PATH with our folder added or taken out, and which files of the last install the
// new one no longer ships. Text is UTF-16, as the registry and Windows' file names hold it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelx::setup {

// A string value as the registry holds it: its text up to the first NUL, and whatever follows
// (the terminator, or anything a program left behind it), kept as it was.
struct StringValue
{
    std::u16string text;
    std::u16string tail;
};
StringValue SplitValue(std::u16string_view data);
std::u16string JoinValue(const StringValue &value);

// Whether two folder names name the same folder, as Windows reads a PATH entry: letters A-Z
// without case, a pair of quotes around the entry and backslashes at its end not counted.
bool SameFolder(std::u16string_view a, std::u16string_view b);

// `path` with `folder` appended as one more entry; nullopt when an entry already names it.
// Appending ";folder" to any non-empty text (even one that ends in ';') means that taking it out
// again gives back the text as it was, character for character.
std::optional<std::u16string> WithFolder(std::u16string_view path, std::u16string_view folder);

// `path` without the entries that name `folder`, each taken out with the separator before it
// (after it, for the first entry); nullopt when no entry names it. Every other character stays.
std::optional<std::u16string> WithoutFolder(std::u16string_view path, std::u16string_view folder);

// The lines of a list of files (one relative path a line, CR LF or LF), without empty lines.
std::vector<std::u16string> ListLines(std::u16string_view text);

// The files of `before` that `now` does not hold (compared as SameFolder compares), in the
// order of `before`.
std::vector<std::u16string> NoLongerShipped(const std::vector<std::u16string> &before,
                                            const std::vector<std::u16string> &now);

} // namespace pelx::setup
