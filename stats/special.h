// Special functions: n! through the gamma function, the normal distribution and its inverse.
#pragma once

void FactorialKey();        // g 3
void NormalCdfKey();        // g 9, N(z)
void NormalQuantileKey();   // g /, z
