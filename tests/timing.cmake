# Read by ctest once the end-to-end tests are listed: the whole calls whose
# checks hold only on a machine with nothing else to do get the label
# `timing` besides `calls`. They check the clocks and the pulses to a
# fraction of a second, a time daemon's view of the feed to milliseconds, or
# chronex's CPU time; a compiler beside them would make them fail now and
# then. scripts/test runs them once every build is done, side by side (they
# mostly wait), and the other calls while it builds. A name here that no
# test bears fails the test `timing_labels`, so a renamed test cannot slip
# out of the quiet. Those in `alone_tests` run alone even there: their peer
# plays the line by hand and leaves chronex a tenth of a second to come back
# to reading it, which the others' start (the sanitizers' above all) can
# take.
set(timing_tests
    Call.SetsTheClocksToTheMillisecondLogsAndPulsesOnTheSecond
    Call.ManualDialingTakesTheAnswerFromStandardInput
    Call.ASettingLineThatWaitedInTheKernelSetsNoClock
    Call.ALineThatWaitedInTheKernelGivesTheFeedNoSample
    Feed.SockSamplesShowTheServiceAheadOfTheSystemClock
    Feed.ShmSamplesShowTheServiceBehindTheSystemClock
    Feed.ASiteServerOnTheExampleConfigurationServesTheCallsTime
    History.RatesFromRealCallsOnADriftingClock
    PulsePhase.MemoryAndCpuStayFlat)
set(alone_tests PulsePhase.MemoryAndCpuStayFlat)
if(end_to_end_tests_TESTS)
  set(unknown)
  foreach(test IN LISTS timing_tests)
    list(FIND end_to_end_tests_TESTS ${test} at)
    if(at GREATER -1)
      set_tests_properties(${test} PROPERTIES LABELS timing)
      list(FIND alone_tests ${test} alone)
      if(alone GREATER -1)
        set_tests_properties(${test} PROPERTIES RUN_SERIAL ON)
      endif()
    else()
      list(APPEND unknown ${test})
    endif()
  endforeach()
  if(unknown)
    add_test(timing_labels sh -c "echo \"tests/timing.cmake names no test: $0\" >&2; exit 1"
             "${unknown}")
  endif()
endif()
