// Bonds: PRICE (f y^x) and YTM (f 1/x).
#pragma once

void BondPrice();
void BondYield();
