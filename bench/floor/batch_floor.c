/* The floor of batch mode's additions: a plain C loop that does only the work the keys ask
 * for. It reads the script from standard input, classifies each token (a number's digits, ENTER
 * or +), appends a digit or ends the entry, adds, rounds the sum to ten significant digits and
 * formats X once at the end. A peer of bench/batch_vs_dc.sh, not a calculator. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "round10.h"

int main(void) {
    make_powers();
    static char buffer[1 << 16];
    double x = 0, y = 0, entry = 0;
    int entering = 0, lift = 0;
    size_t n;
    char token[64];
    size_t length = 0;
    while ((n = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        for (size_t k = 0; k <= n; k++) {
            char c = k < n ? buffer[k] : ' ';
            if (k < n && c != ' ' && c != '\n' && c != '\t') {
                if (length + 1 < sizeof token) token[length++] = c;
                continue;
            }
            if (length == 0 || k == n) {
                if (k == n) break;
                continue;
            }
            token[length] = 0;
            if (token[0] >= '0' && token[0] <= '9') {
                if (!entering && lift) y = x; /* a new number lifts the stack */
                for (size_t d = 0; d < length; d++) entry = entry * 10 + (token[d] - '0');
                entering = 1;
                x = entry;
            } else if (strcmp(token, "ENTER") == 0) {
                y = x;
                entering = 0;
                entry = 0;
                lift = 0;
            } else if (strcmp(token, "+") == 0) {
                x = round10(y + x);
                entering = 0;
                entry = 0;
                lift = 1;
            }
            length = 0;
        }
        /* A token cut by the end of the buffer goes on in the next one. */
    }
    printf("%.10g\n", x);
    return 0;
}
