/*
 * Creates the slot's own data set, of the table or query kind, and deletes it only while the slot
 * owns it.
 */
#include "framework/sqlite_query.h"

OrvSQLite_Query::OrvSQLite_Query(bool table)
{
    dataSet_ = new db::DataSet(table);
    ownsDataSet_ = true;
}

OrvSQLite_Query::~OrvSQLite_Query()
{
    if (ownsDataSet_)
        delete dataSet_;
    dataSet_ = nullptr;
}
