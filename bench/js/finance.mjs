// The npm peer of the financial benchmarks: formulajs's NPER, PV, PMT and FV per call, and its
// CUMIPMT over a million payments (the peer of AMORT), timed in this one node process. Prints
// one JSON object: nanoseconds per call of each closed form, milliseconds of CUMIPMT. The loan
// is the one bench/finance_bench.cpp solves: 360 months at 0.5 %, 100000 borrowed, 599.55 paid,
// and the savings plan its FV of 100 a month.
import { performance } from "node:perf_hooks";
import * as formulajs from "@formulajs/formulajs";

const { NPER, PV, PMT, FV, CUMIPMT } = formulajs;
const rate = 0.005, months = 360, loan = 100000, payment = -599.55;

// The best of five rounds of `calls` calls, in nanoseconds a call. The arguments vary by a
// unit in the last place so the engine cannot keep the answer.
function perCall(call, calls) {
    let best = Infinity, sink = 0;
    for (let round = 0; round < 5; round++) {
        const start = performance.now();
        for (let k = 0; k < calls; k++) sink += call(k & 1);
        best = Math.min(best, ((performance.now() - start) * 1e6) / calls);
    }
    if (!Number.isFinite(sink)) throw new Error("no result");
    return best;
}

const calls = 2000000;
const figures = {
    n: perCall((k) => NPER(rate, payment + k * 1e-9, loan, 0, 0), calls),
    PV: perCall((k) => PV(rate, months, payment + k * 1e-9, 0, 0), calls),
    PMT: perCall((k) => PMT(rate, months, loan + k * 1e-9, 0, 0), calls),
    FV: perCall((k) => FV(rate, months, payment + k * 1e-9, loan, 0), calls),
    FVsaving: perCall((k) => FV(rate, months, -100 + k * 1e-9, 0, 0), calls),
};
// CUMIPMT over a million payments of a loan that lasts beyond them, as AMORT's benchmark.
const payments = 1000000;
let best = Infinity, interest = 0;
for (let round = 0; round < 5; round++) {
    const start = performance.now();
    interest = CUMIPMT(0.000001, 10 * payments, 1e9, 1, payments, 0);
    best = Math.min(best, performance.now() - start);
}
figures.cumipmtMs = best;
figures.cumipmtInterest = interest;
console.log(JSON.stringify(figures));
