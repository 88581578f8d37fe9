// SPDX-License-Identifier: MIT
// The console's start-up against the bare form's, timed from outside on the X server that
// DISPLAY names: each program is started in turn, and this program notes when its window is
// mapped and when its first frame is drawn into it (startupwatch.h). The launches are
// interleaved, so that a machine busy with something else slows both alike; the figures are
// medians with their spread, and each program's over the bare form's.
//
//   pelx-bench-startup [--launches N] [--json] [--program NAME=PATH]... [--grab DIR]
//
// The programs are the bare form ("form", the floor) and the console ("console"), then each
// --program: another build of the console to compare, say. --grab writes the first frame of each
// program's first launch to DIR/<name>.png, for `compare -metric AE`.

#include "startupwatch.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace pelx::bench;

namespace {

// The value at fraction `q` of the samples (nearest rank).
double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * double(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

// Prints one figure: the median, the quartiles and the extremes.
void print(bool json, const std::string &name, const std::vector<double> &v, const char *unit)
{
    const double p50 = quantile(v, 0.5);
    const double p25 = quantile(v, 0.25);
    const double p75 = quantile(v, 0.75);
    const double lo = quantile(v, 0);
    const double hi = quantile(v, 1);
    if (json)
        std::printf("{\"name\":\"%s\",\"value\":%.4g,\"unit\":\"%s\",\"samples\":%zu,"
                    "\"p25\":%.4g,\"p75\":%.4g,\"min\":%.4g,\"max\":%.4g}\n",
                    name.c_str(), p50, unit, v.size(), p25, p75, lo, hi);
    else
        std::printf("%-32s %8.3g %-2s  quartiles %.3g–%.3g, range %.3g–%.3g (%zu)\n", name.c_str(),
                    p50, unit, p25, p75, lo, hi, v.size());
}

// Each launch's time over the floor's launch of the same round.
std::vector<double> perRound(const std::vector<double> &of, const std::vector<double> &floor)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < of.size() && i < floor.size(); ++i)
        r.push_back(of[i] / floor[i]);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    int launches = 15;
    bool json = false;
    QString grabDir;
    std::vector<Launched> programs = {{"form", {BareFormProgram()}},
                                      {"console", {ConsoleProgram()}}};
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--json") {
            json = true;
        } else if (args[i] == u"--launches" && i + 1 < args.size()) {
            launches = args[++i].toInt();
        } else if (args[i] == u"--grab" && i + 1 < args.size()) {
            grabDir = args[++i];
        } else if (args[i] == u"--program" && i + 1 < args.size() && args[i + 1].contains(u'=')) {
            const QString p = args[++i];
            const qsizetype eq = p.indexOf(u'=');
            programs.push_back({p.left(eq).toStdString(), {p.mid(eq + 1)}});
        } else {
            std::fprintf(stderr, "usage: pelx-bench-startup [--launches N] [--json] "
                                 "[--program NAME=PATH]... [--grab DIR]\n");
            return 2;
        }
    }
    if (launches < 1) {
        std::fprintf(stderr, "pelx-bench-startup: at least 1 launch\n");
        return 2;
    }

    StartupWatch watch;
    const auto series = watch.isValid() ? LaunchInterleaved(watch, programs, launches, grabDir)
                                        : std::nullopt;
    if (!series) {
        const std::string why = watch.error().toStdString();
        if (json)
            std::printf("{\"name\":\"Startup\",\"error\":\"%s\"}\n", why.c_str());
        else
            std::fprintf(stderr, "pelx-bench-startup: %s\n", why.c_str());
        return 1;
    }
    const LaunchSeries &floor = series->front();
    for (const LaunchSeries &s : *series) {
        print(json, "Startup/" + s.name + "/mapped", s.mappedMs, "ms");
        print(json, "Startup/" + s.name + "/drawn", s.drawnMs, "ms");
    }
    // The ratio of the medians is the figure; the ratios round by round show its spread.
    for (const LaunchSeries &s : *series) {
        if (&s == &floor)
            continue;
        for (const auto &[what, of, under] :
             {std::tuple{"mapped", &s.mappedMs, &floor.mappedMs},
              std::tuple{"drawn", &s.drawnMs, &floor.drawnMs}}) {
            const double ratio = quantile(*of, 0.5) / quantile(*under, 0.5);
            const std::vector<double> rounds = perRound(*of, *under);
            const std::string name = "Ratio/" + s.name + "/" + what;
            if (json)
                std::printf("{\"name\":\"%s\",\"value\":%.4g,\"unit\":\"x\",\"samples\":%zu,"
                            "\"p25\":%.4g,\"p75\":%.4g,\"target\":\"<= 1.15 x\",\"met\":%s}\n",
                            name.c_str(), ratio, rounds.size(), quantile(rounds, 0.25),
                            quantile(rounds, 0.75), ratio <= 1.15 ? "true" : "false");
            else
                std::printf("%-32s %8.3f x   round by round %.3f–%.3f (quartiles); goal <= 1.15"
                            "%s\n",
                            name.c_str(), ratio, quantile(rounds, 0.25), quantile(rounds, 0.75),
                            ratio <= 1.15 ? "" : " NOT MET");
        }
    }
    return 0;
}
