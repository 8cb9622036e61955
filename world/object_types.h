// Binding of behaviour to object kinds: routines, hit points, sizes, AI numbers and the
// save bits of every row of ObjectTypeTable.
#pragma once

void SetupObjectTypes();
void SetupCreatureObjects();
void SetupTrapObjects();
void SetupGeneralObjects();
