# The benchmark programs, each run once with a tiny time: a smoke test that every benchmark
# still builds its case and measures what it claims (a benchmark that finds its frame unsent or
# its reply undecoded stops with an error and fails the run). No time is ever asserted; the
# figures come from bench/run.sh.
if(TARGET pelx-bench-protocol AND TARGET pelx-bench-receivelog)
    add_test(NAME bench_protocol COMMAND pelx-bench-protocol --benchmark_min_time=0.001)
    # The --json output is what scripts read, so one program is run through it.
    add_test(NAME bench_receivelog COMMAND pelx-bench-receivelog --json --benchmark_min_time=0.001)
    set_tests_properties(bench_protocol bench_receivelog PROPERTIES
        LABELS bench
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1"
        FAIL_REGULAR_EXPRESSION "ERROR OCCURRED;\"error\":"
        TIMEOUT 300)
endif()
