// Amortization (f n) and simple interest (f i).
#pragma once

void Amortize();
void SimpleInterest();
