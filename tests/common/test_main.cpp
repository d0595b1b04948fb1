/*
 * Hands the command line to runTests and exits with its result.
 */
#include "common/TestRun.h"

int main(int argc, char** argv)
{
    return runTests(argc, argv);
}
