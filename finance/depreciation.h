// Depreciation over the financial registers (n the life, i the declining-balance factor, PV the
// cost, FV the salvage) for the year in X: straight line (f %T), sum of the years' digits
// (f Δ%) and declining balance (f %).
#pragma once

void DepreciateSL();
void DepreciateSOYD();
void DepreciateDB();
