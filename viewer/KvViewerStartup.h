// The program's start-up and shutdown sequence.
#pragma once

/// Probe, splash, high-DPI decision, toolkit start, command line, main window, event loop and
/// the ordered shutdown. Returns the event loop's result.
int runKestrelViewer(int argc, char** argv);
