// SPDX-License-Identifier: MIT
#pragma once

// The port listing that the port-number field shows as its tooltip: which serial ports are
// present right now, what to type into the field to open each of them, where the PELX_COM<N>
// variables point, and what a port number means on this system. Text only; the window shows it.

#include "portnames.h" // PortListing and AvailablePorts

#include <QList>
#include <QProcessEnvironment>
#include <QString>

namespace pelx {

// Ports listed in the tooltip; the rest are counted on one line.
inline constexpr qsizetype kPortHelpMaxListed = 12;

// What the operator types into the port-number field to open `port` under `env`: the port
// number N ("1".."32767") when the number stands for this port (its default device or a
// PELX_COM<N> variable naming it; the default number wins), otherwise the port's name, which the
// connect action opens by name. Never empty for a port with a name.
QString WhatToType(const PortListing &port, const QProcessEnvironment &env);

// What the listing tells of `port` besides its name, in this order: its description and its
// manufacturer when known, and its serial number ("序列号 A50285BI") when another port of
// `ports` has the same description, as two adapters of one make otherwise read alike.
QStringList AboutPort(const PortListing &port, const QList<PortListing> &ports);

// The whole tooltip text, plain text with one line per entry:
// - the ports, named ones first (the number cannot reach them) and then by number, at most
//   kPortHelpMaxListed of them, each as "<what to type> → <device>" with what AboutPort tells
//   of it; a line saying there are none when `ports` is empty;
// - every PELX_COM<N> variable of `env` with a non-empty value, by N, as "N → <device>" and
//   whether that device exists right now; variables that no port number reads (PELX_COM0,
//   PELX_COM05, numbers past 32767) are shown as unused;
// - what a port number stands for on this system, and that PELX_COM<N> overrides it.
// Pseudo-terminals are not serial ports to the system, so they appear only through a variable.
QString PortHelpText(const QList<PortListing> &ports, const QProcessEnvironment &env);

// The text above for the ports present and the process environment of this moment.
QString CurrentPortHelpText();

// Whether `device` is there now: the system lists it as a port, or it exists as a file.
bool IsPresent(const QString &device);

} // namespace pelx
