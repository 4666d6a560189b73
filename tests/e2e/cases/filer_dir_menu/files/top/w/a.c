/* Declares one global int; the runner copies this file into the case's sandbox. */
int a;
