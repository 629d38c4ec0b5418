// Table-driven Tcl checks: each row is one script and its expected outcome.
#pragma once

#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ScriptRow {
    std::string script;
    bool ok;
    std::string expected;  // the result, or the exact error text
};

// Runs the rows in order, checking each outcome and the name table after each.
inline void run_rows(const std::vector<ScriptRow>& rows)
{
    for (const ScriptRow& row : rows) {
        zv_test::TclResult r = zv_test::eval(row.script);
        EXPECT_EQ(r.ok, row.ok) << row.script << " -> " << r.text;
        EXPECT_EQ(r.text, row.expected) << row.script;
        EXPECT_EQ(zv_test::name_table_problem(), "") << "after " << row.script;
    }
}
