/*
 * Hands the whole process to run(), which does not return.
 */
#include "app/run.h"

int main() { brisvale::run(); }
