// SPDX-License-Identifier: MIT
// Arbitrary bytes as the arguments of `pelx` (parted at NUL bytes, each read as UTF-8), through
// the reading of its command line. Any input gives an invocation or a message; an invocation
// taken names a known command (or asks only for help or the version), a port, a timeout of
// 1..60000 ms, and only options that its command has.

#include "commandline.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pelx::cli;
    const QStringList arguments =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
            .split(QChar(u'\0'));
    Invocation invocation;
    if (const auto error = ParseArguments(arguments, invocation)) {
        check(!error->isEmpty());
        return 0;
    }
    const CommandInfo *command = FindCommand(invocation.command);
    if (invocation.help || invocation.version) {
        check(invocation.command.isEmpty() || command);
        return 0;
    }
    check(command && !invocation.port.isEmpty());
    check(invocation.timeout.count() >= 1 && invocation.timeout.count() <= 60000);
    const QStringList own = QString::fromLatin1(command->options).split(u' ', Qt::SkipEmptyParts);
    check(!invocation.save || own.contains(QStringLiteral("save")));
    check(!invocation.withId || own.contains(QStringLiteral("with-id")));
    check(!invocation.force || own.contains(QStringLiteral("force")));
    return 0;
}
