/* The floor of a program run: a plain C loop that steps through the countdown program of
 * bench/program_vs_dc.sh (1, -, x=0, GTO 001 after it, GTO 000 on zero) one line at a time with
 * a switch, keeps X and Y, and rounds each difference to ten significant digits.
 *   program_floor COUNT   prints the CPU milliseconds of the best of five runs, and X */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { ONE, MINUS, X_IS_ZERO, GTO_001, GTO_000 };

#include "round10.h"

int main(int argc, char** argv) {
    make_powers();
    const long count = argc > 1 ? atol(argv[1]) : 1000000;
    const int program[] = {ONE, MINUS, X_IS_ZERO, GTO_000, GTO_001};
    double best = 1e30, x = 0;
    long lines = 0;
    for (int round = 0; round < 5; round++) {
        struct timespec start, end;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        double y = 0;
        x = (double)count;
        lines = 0;
        int line = 0, running = 1, lift = 1;
        while (running) {
            lines++;
            switch (program[line]) {
            case ONE: /* a digit after an operation lifts the stack */
                if (lift) y = x;
                x = 1;
                line++;
                break;
            case MINUS:
                x = round10(y - x);
                line++;
                break;
            case X_IS_ZERO: /* the next line runs only when X is zero */
                line += x == 0 ? 1 : 2;
                break;
            case GTO_000:
                running = 0;
                break;
            case GTO_001:
                line = 0;
                break;
            }
        }
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
        if (ms < best) best = ms;
    }
    printf("%.3f %ld %.10g\n", best, lines, x);
    return 0;
}
