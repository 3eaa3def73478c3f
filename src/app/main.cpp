#include "app/model/KestruneProgram.h"

int main(int argc, char** argv) {
    return kestrune::runKestrune(argc, argv);
}
