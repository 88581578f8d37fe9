// SPDX-License-Identifier: MIT
// Program entry: answers --help and --version, or shows the console's window and runs its event
// loop.

#include "console.h"
#include "endsignals.h"
#include "language.h"
#include "look.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

// The options the program understands. The texts are what --help prints and what the manual page
// is made from.
void DescribeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Commissioning console for the PELX-RS485 stepper-motor controller board.\n"
        "Type the board's serial port number, connect, and drive the motor, the LEDs and the\n"
        "outputs, read the inputs, set, store and read back the motor parameters and modes, and\n"
        "set or read the board's ID. Every byte the board answers is shown as hex."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("lang"),
                      QStringLiteral("Show the window in <language>, e.g. en for English (default: "
                                     "PELX_LANG, else Simplified Chinese, whatever the locale)."),
                      QStringLiteral("language")});
}

} // namespace

int main(int argc, char *argv[])
{
    pelx::IgnoreWriteSignals();
    QCoreApplication::setApplicationName(QStringLiteral("pelx-console"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELX_VERSION));

    // --help and --version print their text before any window system is opened, so that they
    // work on a terminal without a display (the manual page is made from them at build time).
    // Qt's own options (-platform, -display …) are not known yet, so this first reading does not
    // judge the command line; the second one below does.
    QCommandLineParser parser;
    DescribeOptions(parser);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        const QCoreApplication textOnly(argc, argv); // names the program in the usage line
        if (parser.isSet(QStringLiteral("help")))
            parser.showHelp();
        parser.showVersion();
    }

    QApplication app(argc, argv);
    pelx::EndOnSignals(); // from here on a signal closes the window as the operator would
    QGuiApplication::setDesktopFileName(QStringLiteral("pelx-console"));
    parser.process(app); // an unknown option ends the program with a message
    const QString language = pelx::language::Requested(
        parser.value(QStringLiteral("lang")), qEnvironmentVariable("PELX_LANG"));
    if (!pelx::language::Install(language))
        qWarning("pelx-console: no translation into '%s'; the window shows its Chinese texts",
                 qUtf8Printable(language));
    pelx::look::InstallChineseFonts();

    pelx::Console console(pelx::Monitorfrm::Filling::AfterMap);
    console.window().show();
    return QApplication::exec();
}
