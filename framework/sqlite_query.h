#pragma once
#include "framework/querybase.h"

// The SQLite query slot: owns its data set, a table data set or a query data set.
class OrvSQLite_Query : public OrvQueryBase {
public:
    explicit OrvSQLite_Query(bool table);
    ~OrvSQLite_Query() override;
};
