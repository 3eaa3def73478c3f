#include "app/program/KestruneProgram.h"
#include "app/program/ApplicationWindows.h"

int main(int argc, char** argv) {
    return kestrune::runKestrune(argc, argv, &kestrune::makeApplicationWindows);
}
