// SPDX-License-Identifier: MIT
#pragma once

// The common main of the console's benchmark programs.

namespace pelx::bench {

// Runs every registered benchmark that the command line selects and prints Google Benchmark's
// table. Takes Google Benchmark's own flags (--benchmark_filter, --benchmark_min_time, ...) and
// one more, --json: one line per figure instead of the table,
//   {"name":"Decode/DistanceAck","ns_per_op":12.3,"cpu_ns_per_op":12.2,"iterations":56000000}
// with the wall-clock and CPU time of one iteration in nanoseconds; a benchmark that stopped
// with an error gives {"name":...,"error":"..."} instead.
// Returns 0, or 1 when an argument is not understood, no benchmark matches the filter, or a
// benchmark stopped with an error (a figure that measured nothing is worse than none).
int RunBenchmarks(int argc, char **argv);

} // namespace pelx::bench
