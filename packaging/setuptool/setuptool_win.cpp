// SPDX-License-Identifier: MIT
// pelx-setup.exe: what the installer and the uninstaller hand to a program of their own, as their
// script language holds strings only up to 1,024 characters and a user's PATH may be 32,767 long.
// It runs from the installer's temporary folder, so it needs no library beside it (statically
// linked, no Qt).
//
//   pelx-setup path-add FOLDER      puts FOLDER on the current user's PATH: exit 0 when added,
//                                   1 when an entry already names it
//   pelx-setup path-remove FOLDER   takes FOLDER off it again: exit 0 (also when it was not there)
//   pelx-setup in-use FOLDER LIST…  exit 1 when a file of a LIST is in use by a running program
//                                   (a console or pelx started from FOLDER), 0 when none is
//   pelx-setup prune FOLDER BEFORE NOW  deletes the files BEFORE lists and NOW does not, then
//                                   their folders where they are left empty: exit 0
//
// Any failure exits 2 with the system's reason on standard error. The PATH keeps its type
// (REG_EXPAND_SZ or REG_SZ) and every character but the entry added or taken out, and programs
// are told that the environment changed.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "setupedits.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace pelx::setup;

namespace {

constexpr int kDone = 0;
constexpr int kAlready = 1; // path-add: already there; in-use: a file is in use
constexpr int kFailed = 2;
constexpr DWORD kBroadcastWaitMs =
    5000; // a window that does not answer the broadcast by then is skipped

const wchar_t *wide(const std::u16string &text)
{
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

std::u16string fromWide(const wchar_t *text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text));
}

int failed(const char *what, DWORD code)
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::fwprintf(stderr, L"pelx-setup: %hs: %ls\n", what, text ? text : L"unknown error");
    LocalFree(text);
    return kFailed;
}

// The user's environment key, open for reading and writing its PATH.
class EnvironmentKey
{
public:
    EnvironmentKey()
    {
        m_status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                                   KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key, nullptr);
    }
    ~EnvironmentKey()
    {
        if (m_status == ERROR_SUCCESS)
            RegCloseKey(m_key);
    }
    EnvironmentKey(const EnvironmentKey &) = delete;
    EnvironmentKey &operator=(const EnvironmentKey &) = delete;

    LONG status() const { return m_status; }

    // The PATH's data and type; an absent PATH reads as empty, of the type a new one gets.
    LONG read(std::u16string &data, DWORD &type, bool &absent) const
    {
        DWORD bytes = 0;
        type = REG_EXPAND_SZ;
        data.clear();
        LONG status = RegQueryValueExW(m_key, L"Path", nullptr, &type, nullptr, &bytes);
        absent = status == ERROR_FILE_NOT_FOUND;
        if (absent) {
            type = REG_EXPAND_SZ;
            return ERROR_SUCCESS;
        }
        while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                return ERROR_INVALID_DATA; // not text: left alone
            if (bytes % sizeof(char16_t) != 0)
                return ERROR_INVALID_DATA;
            data.resize(bytes / sizeof(char16_t));
            status = RegQueryValueExW(m_key, L"Path", nullptr, &type,
                                      reinterpret_cast<BYTE *>(data.data()), &bytes);
            if (status == ERROR_SUCCESS) {
                data.resize(bytes / sizeof(char16_t));
                return ERROR_SUCCESS;
            }
        }
        return status;
    }

    LONG write(const std::u16string &data, DWORD type) const
    {
        return RegSetValueExW(m_key, L"Path", 0, type, reinterpret_cast<const BYTE *>(data.data()),
                              static_cast<DWORD>(data.size() * sizeof(char16_t)));
    }

    LONG remove() const { return RegDeleteValueW(m_key, L"Path"); }

private:
    HKEY m_key = nullptr;
    LONG m_status = ERROR_SUCCESS;
};

// Programs that read the environment anew when told (Explorer, and with it every prompt started
// from then on) see the new PATH without a new logon.
void tellEnvironmentChanged()
{
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG,
                        kBroadcastWaitMs, nullptr);
}

// Reads the user's PATH, hands its text to `edit` and writes back what that returns, with the
// PATH's type and the data behind its text as they were; `unchanged` when `edit` returns
// nullopt. A PATH that `edit` leaves empty held our folder alone, made by the install: it goes.
template <typename Edit> int editPath(Edit edit, int unchanged)
{
    const EnvironmentKey key;
    if (key.status() != ERROR_SUCCESS)
        return failed("cannot open HKCU\\Environment", DWORD(key.status()));
    std::u16string data;
    DWORD type = 0;
    bool absent = false;
    if (const LONG status = key.read(data, type, absent); status != ERROR_SUCCESS)
        return failed("cannot read the user's PATH", DWORD(status));
    StringValue value = SplitValue(data);
    if (absent)
        value.tail.push_back(u'\0');
    const std::optional<std::u16string> edited = edit(value.text);
    if (!edited)
        return unchanged;
    value.text = *edited;
    const LONG status = value.text.empty() ? key.remove() : key.write(JoinValue(value), type);
    if (status != ERROR_SUCCESS)
        return failed("cannot write the user's PATH", DWORD(status));
    tellEnvironmentChanged();
    return kDone;
}

// The lines of a list file (UTF-8); false when it cannot be read.
bool readList(const std::u16string &path, std::vector<std::u16string> &lines)
{
    const HANDLE file = CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    bool good = true;
    while ((good = ReadFile(file, buffer, sizeof buffer, &n, nullptr) != 0) && n > 0)
        bytes.append(buffer, n);
    CloseHandle(file);
    if (!good)
        return false;
    std::u16string text;
    if (!bytes.empty()) {
        const int size = static_cast<int>(bytes.size());
        const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
        text.resize(static_cast<std::size_t>(length));
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size,
                            reinterpret_cast<wchar_t *>(text.data()), length);
    }
    lines = ListLines(text);
    return true;
}

// A running program holds its own file and the libraries it loaded: the system refuses to open
// them for writing (a file not there, or not ours to write, is not "in use").
bool inUse(const std::u16string &path)
{
    const HANDLE file = CreateFileW(wide(path), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    const DWORD code = GetLastError();
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

int filesInUse(const std::u16string &folder, const std::vector<std::u16string> &lists)
{
    for (const std::u16string &list : lists) {
        std::vector<std::u16string> files;
        if (!readList(list, files))
            continue; // a list that is not there (an install before lists were kept) holds nothing
        for (const std::u16string &file : files)
            if (inUse(folder + u'\\' + file)) {
                std::fwprintf(stderr, L"pelx-setup: %ls is in use\n", wide(file));
                return kAlready;
            }
    }
    return kDone;
}

int prune(const std::u16string &folder, const std::u16string &beforeList,
          const std::u16string &nowList)
{
    std::vector<std::u16string> before;
    std::vector<std::u16string> now;
    if (!readList(beforeList, before))
        return kDone; // nothing listed from before: nothing to take away
    if (!readList(nowList, now))
        return failed("cannot read the new list of files", GetLastError());
    for (const std::u16string &file : NoLongerShipped(before, now)) {
        std::u16string path = folder + u'\\' + file;
        if (!DeleteFileW(wide(path)) && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND)
            return failed("cannot delete a file of the version before", GetLastError());
        // Its folders, up to the install folder, where nothing else is left in them.
        for (std::size_t cut = path.rfind(u'\\'); cut > folder.size() && cut != path.npos;
             cut = path.rfind(u'\\')) {
            path.resize(cut);
            if (!RemoveDirectoryW(wide(path)))
                break;
        }
    }
    return kDone;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"path-add" && argc == 3)
        return editPath(
            [&](std::u16string_view path) { return WithFolder(path, fromWide(argv[2])); },
            kAlready);
    if (command == L"path-remove" && argc == 3)
        return editPath(
            [&](std::u16string_view path) { return WithoutFolder(path, fromWide(argv[2])); },
            kDone);
    if (command == L"in-use" && argc >= 3) {
        std::vector<std::u16string> lists;
        for (int i = 3; i < argc; ++i)
            lists.push_back(fromWide(argv[i]));
        return filesInUse(fromWide(argv[2]), lists);
    }
    if (command == L"prune" && argc == 5)
        return prune(fromWide(argv[2]), fromWide(argv[3]), fromWide(argv[4]));
    std::fputws(L"usage: pelx-setup path-add|path-remove FOLDER | in-use FOLDER LIST... | "
                L"prune FOLDER BEFORE NOW\n",
                stderr);
    return kFailed;
}
