#pragma once
// Runs the tests of a test program the way the program itself starts: without a display
// unless one is named, in the locale the program sets at start-up, whatever the machine's.
int runTests(int& argc, char** argv);
