// SPDX-License-Identifier: MIT
#pragma once

// The system calls that AtomicFile makes on a descriptor and a path: one implementation per
// platform (filecalls_unix.cpp, filecalls_win.cpp), chosen in CMakeLists.txt. Each failure sets
// errno, so that the caller can give the system's own reason.

#include <QString>
#include <QtGlobal>

#include <filesystem>

namespace pelx::cli {

// Writes up to `size` bytes of `data` to the descriptor `fd`; how many it wrote, or -1.
qint64 WriteSome(int fd, const char *data, qint64 size);

// Hands the file's data to the disk, not only to the system's cache; false when that fails.
bool SyncToDisk(int fd);

// `path` as the system names it, for std::filesystem: UTF-16 on Windows, the file name encoding
// elsewhere.
std::filesystem::path NativePath(const QString &path);

} // namespace pelx::cli
