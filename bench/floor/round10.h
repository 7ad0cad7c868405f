/* The ten-digit rounding the floor loops share: the powers of ten from 10^-110 to 10^110, made
 * once by make_powers, and round10, which rounds v to ten significant digits, half away from
 * zero. */
#include <math.h>

static double powers[221];
static void make_powers(void) {
    for (int p = -110; p <= 110; p++) powers[p + 110] = pow(10.0, p);
}

static double round10(double v) {
    if (v == 0) return 0;
    double a = fabs(v);
    int e = (int)floor(log10(a));
    double scale = powers[9 - e + 110];
    return copysign(floor(a * scale + 0.5) / scale, v);
}
