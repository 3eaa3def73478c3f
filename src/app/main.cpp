#include "app/model/KestruneProgram.h"
#include "app/ui/scenes/ApplicationWindows.h"

int main(int argc, char** argv) {
    return kestrune::runKestrune(argc, argv, &kestrune::makeApplicationWindows);
}
