// SPDX-License-Identifier: MIT
#include "setupedits.h"

#include <algorithm>

namespace pelx::setup {

namespace {

// Edits a PATH-style list held as text and compares lists of shipped files. Adding and removing a
// folder both walk the same semicolon-separated ranges and match entries through one loose
// comparison, which the file-list comparison shares. Both return nullopt when nothing needs to
// change, so a caller can tell that from a new text that is empty.
constexpr char16_t kSeparator = u';';

std::u16string_view bare(std::u16string_view entry)
{
    // Quotes go before the trailing slashes, so "C:\Tools\" in quotes and plain C:\Tools both end
    // up as C:\Tools.
    if (entry.size() >= 2 && entry.front() == u'"' && entry.back() == u'"')
        entry = entry.substr(1, entry.size() - 2);
    while (!entry.empty() && (entry.back() == u'\\' || entry.back() == u'/'))
        entry.remove_suffix(1);
    return entry;
}

// Folds ASCII letters only: é and É stay different.
char16_t folded(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The entries of a PATH as [begin, end) ranges of its text, empty ones included.
std::vector<std::pair<std::size_t, std::size_t>> entries(std::u16string_view path)
{
    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::size_t begin = 0;
    for (;;) {
        // A missing separator gives npos, which min turns into the end of the text; "A;;B" yields
        // [0,1), [2,2) and [3,4).
        const std::size_t end = std::min(path.find(kSeparator, begin), path.size());
        found.emplace_back(begin, end);
        if (end == path.size())
            return found;
        begin = end + 1;
    }
}

} // namespace

StringValue SplitValue(std::u16string_view data)
{
    // The tail starts with the first NUL itself, so JoinValue gives back the data unchanged.
    const std::size_t end = std::min(data.find(u'\0'), data.size());
    return {std::u16string(data.substr(0, end)), std::u16string(data.substr(end))};
}

std::u16string JoinValue(const StringValue &value)
{
    return value.text + value.tail;
}

bool SameFolder(std::u16string_view a, std::u16string_view b)
{
    a = bare(a);
    b = bare(b);
    // An entry that is empty once bare matches nothing, not even another empty one.
    return !a.empty() && std::equal(a.begin(), a.end(), b.begin(), b.end(),
                                    [](char16_t x, char16_t y) { return folded(x) == folded(y); });
}

std::optional<std::u16string> WithFolder(std::u16string_view path, std::u16string_view folder)
{
    for (const auto &[begin, end] : entries(path))
        if (SameFolder(path.substr(begin, end - begin), folder))
            return std::nullopt;
    // Without this case the result would start with a separator, that is, with an empty entry.
    if (path.empty())
        return std::u16string(folder);
    std::u16string joined(path);
    joined += kSeparator;
    joined += folder;
    return joined;
}

std::optional<std::u16string> WithoutFolder(std::u16string_view path, std::u16string_view folder)
{
    std::u16string kept;
    bool removed = false;
    // Testing kept.empty() instead would lose a leading empty entry: ";B;A" without A must stay
    // ";B".
    bool first = true; // no entry kept yet: the next one kept has no separator before it
    for (const auto &[begin, end] : entries(path)) {
        const std::u16string_view entry = path.substr(begin, end - begin);
        if (SameFolder(entry, folder)) {
            removed = true;
            continue;
        }
        if (!first)
            kept += kSeparator;
        kept += entry;
        first = false;
    }
    if (!removed)
        return std::nullopt;
    return kept;
}

std::vector<std::u16string> ListLines(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = std::min(text.find(u'\n', begin), text.size());
        std::u16string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
        begin = end + 1;
    }
    return lines;
}

// Keeps the order of `before`; a file whose name changed only in ASCII case still counts as
// shipped.
std::vector<std::u16string> NoLongerShipped(const std::vector<std::u16string> &before,
                                            const std::vector<std::u16string> &now)
{
    std::vector<std::u16string> gone;
    for (const std::u16string &file : before)
        if (std::none_of(now.begin(), now.end(),
                         [&](const std::u16string &n) { return SameFolder(file, n); }))
            gone.push_back(file);
    return gone;
}

} // namespace pelx::setup
