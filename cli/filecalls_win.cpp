// SPDX-License-Identifier: MIT
#include "filecalls.h"

#include <io.h>

#include <algorithm>
#include <limits>

namespace pelx::cli {

qint64 WriteSome(int fd, const char *data, qint64 size)
{
    // The C runtime takes the count as an unsigned int.
    const auto count =
        static_cast<unsigned>(std::min<qint64>(size, std::numeric_limits<int>::max()));
    return ::_write(fd, data, count);
}

bool SyncToDisk(int fd)
{
    return ::_commit(fd) == 0;
}

std::filesystem::path NativePath(const QString &path)
{
    return std::filesystem::path(path.toStdWString());
}

} // namespace pelx::cli
