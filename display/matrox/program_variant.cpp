/*
 * Defines ThisProgram as a constant ProgramVariant with its default values.
 */
#include "platform/program_variant.h"

const ProgramVariant ThisProgram{};
