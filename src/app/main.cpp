#include "app/program/KestruneProgram.h"
#include "app/program/ApplicationWindows.h"

int main(int argc, char** argv) {
    // Ends the process itself once everything is written.
    return kestrune::runKestrune(argc, argv, &kestrune::makeApplicationWindows, true);
}
