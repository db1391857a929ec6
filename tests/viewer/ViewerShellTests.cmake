# The shell's tests: start-up helpers, worker and tasks, the main window's roads.
kestrel_add_test(ViewerShellTests
  SOURCES
    shell/KestrelViewerMainWindowTest.cpp
    shell/KvLmUIStartupHelpersTest.cpp
    shell/ShellTestEnvironment.cpp
    shell/ShellTestEnvironment.h
    shell/ThreadWorkerTest.cpp
  LINK ViewerTestSupport ViewerShell Qt5::Test
  LABELS viewer)
