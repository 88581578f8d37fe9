// SPDX-License-Identifier: MIT
// The Win32 calls of AtomicFile. The temporary file is the program's own handle, closed before it
// is moved: a handle still open on it (as Qt's temporary files keep one) makes the move fail. Paths
// go to the system in their long form (\\?\), so that a folder deeper than 260 characters works
// whatever the system's long-path setting.
#include "filecalls.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <limits>

namespace pelx::cli {

namespace {

QString systemReason()
{
    return qt_error_string(static_cast<int>(GetLastError()));
}

// `path` as the system's long form: absolute, with backslashes, behind \\?\ (\\?\UNC\ for a
// share), where neither "." nor ".." nor a length limit applies.
std::wstring longPath(const QString &path)
{
    const QString absolute =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (absolute.startsWith(QLatin1String("\\\\?\\")))
        return absolute.toStdWString();
    if (absolute.startsWith(QLatin1String("\\\\")))
        return (QLatin1String("\\\\?\\UNC\\") + absolute.mid(2)).toStdWString();
    return (QLatin1String("\\\\?\\") + absolute).toStdWString();
}

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    if (m_handle != -1)
        CloseHandle(handleOf(m_handle));
    if (!m_path.isEmpty() && !m_replaced)
        DeleteFileW(longPath(m_path).c_str());
}

std::optional<QString> TemporaryFile::create(const QString &target)
{
    // A read-only file, or one another program holds without sharing, would refuse the move at
    // the end, after the board has been asked: it is refused now, with the system's reason. The
    // attribute is asked for itself, as an administrator's open may pass over it.
    const DWORD attributes = GetFileAttributesW(longPath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return qt_error_string(ERROR_ACCESS_DENIED);
    const HANDLE existing = CreateFileW(longPath(target).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE)
        CloseHandle(existing);
    else if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
        return systemReason();
    for (;;) {
        const QString path = NameBeside(target);
        const HANDLE h = CreateFileW(longPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            m_handle = reinterpret_cast<std::intptr_t>(h);
            m_path = path;
            return std::nullopt;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return systemReason();
    }
}

std::optional<QString> TemporaryFile::writeAndClose(const QByteArray &bytes)
{
    Q_ASSERT(m_handle != -1);
    const HANDLE h = handleOf(m_handle);
    for (qsizetype done = 0; done < bytes.size();) {
        const auto chunk = static_cast<DWORD>(
            std::min<qsizetype>(bytes.size() - done, std::numeric_limits<DWORD>::max()));
        DWORD n = 0;
        if (!WriteFile(h, bytes.constData() + done, chunk, &n, nullptr))
            return systemReason();
        if (n == 0)
            return qt_error_string(ERROR_WRITE_FAULT);
        done += n;
    }
    if (!FlushFileBuffers(h))
        return systemReason();
    m_handle = -1;
    if (!CloseHandle(h))
        return systemReason();
    return std::nullopt;
}

std::optional<QString> TemporaryFile::replace(const QString &target)
{
    Q_ASSERT(m_handle == -1 && !m_path.isEmpty());
    // One step, and not reported done before the move is on the disk.
    if (!MoveFileExW(longPath(m_path).c_str(), longPath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return systemReason();
    m_replaced = true;
    return std::nullopt;
}

} // namespace pelx::cli
