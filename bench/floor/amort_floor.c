/* The floor of AMORT: a plain C loop over the payments of a loan that rounds each payment's
 * interest to the display's two decimals and its principal, the two sums and the balance to ten
 * significant digits, five roundings a payment. A peer of bench/finance_vs_formulajs.sh.
 *   amort_floor PAYMENTS   prints the CPU milliseconds of the best of five loops */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "round10.h"

static double round2(double v) { return copysign(floor(fabs(v) * 100 + 0.5) / 100, v); }

int main(int argc, char** argv) {
    make_powers();
    long payments = argc > 1 ? atol(argv[1]) : 1000000;
    double best = 1e30, interest = 0, balance = 0;
    for (int round = 0; round < 5; round++) {
        struct timespec start, end;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        double r = 0.0001 * 0.01, payment = -1100;
        double principalSum = 0;
        balance = 1000000000;
        interest = 0;
        for (long k = 0; k < payments; k++) {
            double t = round2(round10(balance * r));
            double part = round10(t + payment);
            balance = round10(balance + part);
            interest = round10(interest + t);
            principalSum = round10(principalSum + part);
        }
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
        if (ms < best) best = ms;
        if (principalSum == 12345) puts("");  /* keeps the sum alive */
    }
    printf("%.3f %.2f %.2f\n", best, interest, balance);
    return 0;
}
