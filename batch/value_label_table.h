// The labels a layout gives its columns' values (a codebook's categories, a
// copybook's level 88 names), kept in a database load as the table _labels:
// the table and column they belong to, the value as the column holds it (a
// number's code as the number, so it joins the column's values) and its
// label. The values themselves are never replaced by their labels.
#ifndef HARVEL_BATCH_VALUE_LABEL_TABLE_H_
#define HARVEL_BATCH_VALUE_LABEL_TABLE_H_

#include <string>
#include <vector>

#include "batch/database_table.h"
#include "batch/sqlite_database.h"

namespace harvel::batch {

inline constexpr char kLabelsTable[] = "_labels";

// Whether some column of `tables` has labels.
bool hasValueLabels(const std::vector<DatabaseTable>& tables);

// Makes _labels when it is not there and puts in it the labels of every
// column of `tables`, a label given again replacing the one before (as a
// load with --append brings them again). A code that is no value of its
// column's type is left out, as the column could never hold it.
bool storeValueLabels(Database& db, const std::vector<DatabaseTable>& tables, std::string* error);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_VALUE_LABEL_TABLE_H_
