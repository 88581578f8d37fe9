// SPDX-License-Identifier: MIT
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pelx::bench {

namespace {

// `s` as the body of a JSON string.
std::string jsonEscaped(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        // A quote or backslash keeps its character behind an added backslash, so `a"b` becomes
        // `a\"b`.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// The multiplier is the number of units in a second: 12.5 microseconds give 12.5 * 1e9 / 1e6 =
// 12500.
double nanoseconds(double value, benchmark::TimeUnit unit)
{
    return value * 1e9 / benchmark::GetTimeUnitMultiplier(unit);
}

// One JSON object per line and per figure, aggregates (mean, median, ...) included.
class LineReporter : public benchmark::BenchmarkReporter
{
public:
    // Prints no header, so that the output holds JSON lines alone; returning true lets the
    // benchmarks run.
    bool ReportContext(const Context &) override { return true; }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::ostream &out = GetOutputStream();
        for (const Run &run : runs) {
            const std::string name = jsonEscaped(run.benchmark_name());
            // A run that stopped with an error has no valid times, so its line carries the message
            // instead.
            if (run.error_occurred) {
                failed = true;
                out << "{\"name\":\"" << name << "\",\"error\":\"" << jsonEscaped(run.error_message)
                    << "\"}\n";
                continue;
            }
            // Aggregates such as the coefficient of variation are no time per operation.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_unit != benchmark::kTime)
                continue;
            char line[96];
            std::snprintf(line, sizeof line, "\"ns_per_op\":%.6g,\"cpu_ns_per_op\":%.6g",
                          nanoseconds(run.GetAdjustedRealTime(), run.time_unit),
                          nanoseconds(run.GetAdjustedCPUTime(), run.time_unit));
            out << "{\"name\":\"" << name << "\"," << line << ",\"iterations\":" << run.iterations
                << "}\n";
        }
        // Each batch of lines reaches a reading program while later benchmarks still run.
        out.flush();
    }

    bool failed = false;
};

// The table reporter that --benchmark_format asks for, watched for benchmarks that stopped with
// an error so that the program's exit status can tell.
class WatchingReporter : public benchmark::BenchmarkReporter
{
public:
    // The choice of reporter depends on the parsed flags, so construct this only after
    // benchmark::Initialize.
    WatchingReporter() : m_inner(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context &context) override
    {
        // The library knows only this outer reporter, so its streams are handed on before the
        // inner one prints anything.
        m_inner->SetOutputStream(&GetOutputStream());
        m_inner->SetErrorStream(&GetErrorStream());
        return m_inner->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            failed = failed || run.error_occurred;
        m_inner->ReportRuns(runs);
    }

    // The JSON format writes its closing brackets here; without the call its output would be cut
    // short.
    void Finalize() override { m_inner->Finalize(); }

    bool failed = false;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_inner;
};

} // namespace

int RunBenchmarks(int argc, char **argv)
{
    bool json = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        // --json is taken out because Google Benchmark would reject it as unrecognized. Index 0,
        // the program's name, is kept whatever it says.
        if (i > 0 && std::strcmp(argv[i], "--json") == 0)
            json = true;
        else
            args.push_back(argv[i]);
    }
    // Ends the array with a null as argv does; `count` leaves it out.
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;

    // Removes the flags it knows and lowers `count`, so what remains after the program's name is
    // an error.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    std::size_t matched = 0;
    bool failed = false;
    if (json) {
        LineReporter reporter;
        matched = benchmark::RunSpecifiedBenchmarks(&reporter);
        failed = reporter.failed;
    } else {
        WatchingReporter reporter;
        matched = benchmark::RunSpecifiedBenchmarks(&reporter);
        failed = reporter.failed;
    }
    benchmark::Shutdown();
    // Without this check a mistyped filter would measure nothing and still report success.
    if (matched == 0) {
        std::fprintf(stderr, "no benchmark matches the filter\n");
        return 1;
    }
    return failed ? 1 : 0;
}

} // namespace pelx::bench
