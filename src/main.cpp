/*
 * Hands control to brisvale::run; once that returns, the exit status is 0.
 */
#include "lib/startup/run.h"

int main() { brisvale::run(); }
