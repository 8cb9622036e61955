// What the processor can do beyond the instructions the programs are built for. Files built
// for wider vectors run only where these say so; elsewhere their plain forms draw the same.
#pragma once

bool CpuHasAvx2();
// AVX-512 with its byte and word, vector-length, doubleword and byte-permute parts.
bool CpuHasAvx512();
