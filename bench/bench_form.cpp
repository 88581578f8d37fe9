// SPDX-License-Identifier: MIT
// Building the console's form, phase by phase: the form file's widgets (setupUi), the look the
// form asks for (look::ApplyFormLook: fonts, colours, the group boxes' style, the direction box's
// sheet), the style's polish of every control, and showing the window until its first frame is
// exposed. The first build in the process is what start-up pays, Qt's first use of its fonts,
// styles and sheets included; the builds after it show what the form itself costs.
//
//   pelx-bench-form [--builds N] [--json]      (a display or QT_QPA_PLATFORM=offscreen)

#include "formlook.h"
#include "look.h"
#include "ui_monitorfrm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr std::array kPhases{"setupUi", "ApplyFormLook", "polish", "exposed"};
using Phases = std::array<double, kPhases.size()>; // milliseconds

// Builds the form once, shows it until exposed and removes it.
bool buildOnce(Phases &ms)
{
    QWidget form;
    Ui::Monitorfrm ui;
    QElapsedTimer t;
    t.start();
    double last = 0;
    const auto lap = [&](std::size_t phase) {
        const double now = double(t.nsecsElapsed()) / 1e6;
        ms[phase] = now - last;
        last = now;
    };
    ui.setupUi(&form);
    lap(0);
    pelx::look::ApplyFormLook(&form);
    lap(1);
    form.ensurePolished();
    for (QWidget *w : form.findChildren<QWidget *>())
        w->ensurePolished();
    lap(2);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    QCoreApplication::processEvents();
    lap(3);
    return true;
}

void print(bool json, const char *name, double value, int samples)
{
    if (json)
        std::printf("{\"name\":\"%s\",\"value\":%.3f,\"unit\":\"ms\",\"samples\":%d}\n", name,
                    value, samples);
    else
        std::printf("%-28s %8.2f ms  (%d)\n", name, value, samples);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bool json = false;
    int builds = 41;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--json") {
            json = true;
        } else if (args[i] == u"--builds" && i + 1 < args.size()) {
            builds = args[++i].toInt();
        } else {
            std::fprintf(stderr, "usage: pelx-bench-form [--builds N] [--json]\n");
            return 2;
        }
    }
    if (builds < 2) {
        std::fprintf(stderr, "pelx-bench-form: at least 2 builds\n");
        return 2;
    }
    pelx::look::InstallChineseFonts();

    Phases first{};
    std::array<std::vector<double>, kPhases.size()> later;
    for (int i = 0; i < builds; ++i) {
        Phases ms{};
        if (!buildOnce(ms)) {
            std::fprintf(stderr, "pelx-bench-form: the form was not exposed\n");
            return 1;
        }
        if (i == 0)
            first = ms;
        else
            for (std::size_t p = 0; p < kPhases.size(); ++p)
                later[p].push_back(ms[p]);
    }
    for (std::size_t p = 0; p < kPhases.size(); ++p) {
        std::vector<double> &v = later[p];
        std::sort(v.begin(), v.end());
        const std::string cold = std::string("Form/first/") + kPhases[p];
        const std::string warm = std::string("Form/later/") + kPhases[p] + "-p50";
        print(json, cold.c_str(), first[p], 1);
        print(json, warm.c_str(), v[v.size() / 2], int(v.size()));
    }
    return 0;
}
