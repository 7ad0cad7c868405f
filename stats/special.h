// Special functions: n! through the gamma function, the standard normal distribution N(z) and
// its inverse z, the key functions and the double-precision approximations behind them.
#pragma once

void FactorialKey();       // g 3, n!
void NormalCdfKey();       // g 9, N(z)
void NormalQuantileKey();  // g /, z

// The gamma function of x > 0 by the six-term Lanczos series (gamma 5), unrounded.
double GammaLanczos(double x);
// The standard normal distribution function N(x) and its upper tail 1 - N(x), each from the
// complementary error function to its own relative precision (the far tails keep their digits),
// exactly 0 or 1 beyond |x| 37. Unrounded.
double NormalCdf(double x);
double NormalUpperTail(double x);
// The standard normal quantile of the probability p: Wichura's approximation refined by Newton
// steps against the upper tail of the smaller side. Answers StatusOk with the quantile in z, or
// StatusError0 when p is not inside (0, 1).
int NormalQuantile(double p, double& z);
