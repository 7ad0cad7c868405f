// The tables of exact values in tests/data (made by tools/solve_roots.py): rows of tab-separated
// fields, '#' lines and blank lines skipped; and the measures the tests hold results to.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The rows of tests/data/NAME that have `fields` fields; a row with another count fails the test.
inline std::vector<std::vector<std::string>> ReadDigitTable(const std::string& name,
                                                            size_t fields) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(std::string(VELLORAN_TEST_DATA) + "/" + name);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> row;
        std::istringstream text(line);
        std::string field;
        while (std::getline(text, field, '\t')) row.push_back(field);
        if (row.size() != fields) {
            ADD_FAILURE() << name << ": malformed row: " << line;
            continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A unit in the tenth significant digit of v.
inline double TenthDigitUnit(double v) {
    return std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 9);
}

// v to ten significant digits, as the tables write them (%.9e; a negative zero as zero).
inline std::string TenDigits(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9e", v == 0 ? 0.0 : v);
    return text;
}
