/*
 * Program entry: hands the command line to runEditor and returns its result.
 */
#include "EditorMain.h"

int main(int argc, char **argv) { return NV::runEditor(argc, argv); }
