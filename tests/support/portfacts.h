// SPDX-License-Identifier: MIT
#pragma once

// What the tests expect of port names on this system, written apart from the code under test:
// one file per platform (portfacts_unix.cpp, portfacts_win.cpp), chosen in CMake, so that the
// tests themselves read the same everywhere.

#include "portnames.h"

#include <QList>
#include <QMetaType>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>

Q_DECLARE_METATYPE(pelx::PortListing)

namespace portfacts {

// A listed port named `name`, at `location` or else where the system keeps a port of that name
// ("/dev/<name>", "\\.\<name>").
pelx::PortListing Port(const QString &name, const QString &location = {});

// Whether `device`, as MSComm hands it to the line, is the port `port`.
bool Names(const QString &device, const pelx::PortListing &port);

// The device the port list shows for `port`: its path, or on Windows its COM name.
QString ShownAs(const pelx::PortListing &port);

// The name of the port that number `n` opens by default: "ttyS<n-1>", "COM<n>".
QString DefaultName(int n);

// The port list's line on what a port number stands for.
QString NumberMeaning();

// The variables "NAME=value" as an environment, for the listing's and the port text's `env`.
inline QProcessEnvironment EnvironmentOf(const QStringList &variables)
{
    QProcessEnvironment env;
    for (const QString &v : variables) {
        const qsizetype eq = v.indexOf(u'=');
        env.insert(v.left(eq), v.mid(eq + 1));
    }
    return env;
}

// The cases of what to type that only this system has, as rows of (port, env, typed).
void AddWhatToTypeRows();

// Ports that no number reaches, only their name, each with the line the port list gives it, in
// the list's order. None on Windows, where every COM port has its number.
QList<std::pair<pelx::PortListing, QString>> NamedPorts();

} // namespace portfacts
