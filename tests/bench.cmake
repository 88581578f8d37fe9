# SPDX-License-Identifier: MIT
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

# The end-to-end program with tiny counts: every section still connects, clicks, round-trips
# through the virtual board, checks the ingested log to the byte and repaints, so a figure that
# would measure nothing fails here. Targets are printed, never asserted.
if(TARGET pelx-bench-endtoend)
    add_test(NAME bench_endtoend COMMAND pelx-bench-endtoend --json --clicks 50 --roundtrips 10
             --ingest-bytes 100000 --samples 10 --idle-seconds 0.2
             --event-samples 3 --event-period-ms 60 --stream-seconds 1)
    set_tests_properties(bench_endtoend PROPERTIES
        LABELS bench
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1"
        FAIL_REGULAR_EXPRESSION "\"error\":"
        TIMEOUT 300)
endif()

# The same on a real X server with the xcb platform, where painting and flushing cost what they
# cost on an operator's machine: an Xvfb of its own (scripts/xvfb.sh).
find_program(PELX_XVFB Xvfb)
if(TARGET pelx-bench-endtoend AND PELX_XVFB)
    add_test(NAME bench_endtoend_xcb
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb.sh --screen 1280x1024x24
                     $<TARGET_FILE:pelx-bench-endtoend> --mode xcb --json --clicks 50
                     --roundtrips 10 --ingest-bytes 100000 --samples 10 --idle-seconds 0.2
                     --event-samples 3 --event-period-ms 60 --stream-seconds 1 --launches 2)
    set_tests_properties(bench_endtoend_xcb PROPERTIES
        LABELS bench
        FAIL_REGULAR_EXPRESSION "\"error\":"
        TIMEOUT 300)
endif()

# The start-up program: the bare form and the console each started twice and seen mapped and drawn
# on the X server.
if(TARGET pelx-bench-startup AND PELX_XVFB)
    add_test(NAME bench_startup
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb.sh --screen 1280x1024x24
                     $<TARGET_FILE:pelx-bench-startup> --launches 2 --json)
    set_tests_properties(bench_startup PROPERTIES
        LABELS bench
        ENVIRONMENT "QT_QPA_PLATFORM=xcb"
        FAIL_REGULAR_EXPRESSION "\"error\":"
        TIMEOUT 300)
endif()
