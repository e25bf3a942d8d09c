// Every data file of the batch loaded into one SQLite database (--sqlite
// FILE), one after the other on the calling thread: the table's rows with
// their values by their columns' types, a value that is not of its type
// NULL and one row of the rejects table, a missing value NULL.
//
// A new database is built under a temporary name in the target's folder,
// each data file in a transaction of its own, and takes the target's name
// only when every file has been loaded (a file that fails leaves none of
// its rows); the target may be an earlier load's database, which it
// replaces, but never a file that is no database or a database holding
// other tables. With --append the target is updated in place in one
// transaction: the rows of every file, or none. Each file's line and the
// summary go to standard error, as for the other outputs.
//
// A layout of record types fills a table for each type written, named for
// the type, its columns those of the type's rows (carried ones first, by
// their parent's types) after _file, _row and _line; the lines no type
// takes go to the table _unmatched. Under --strict a file with such a
// line, or a value not of its type, is not kept.
#ifndef HARVEL_BATCH_DATABASE_LOAD_H_
#define HARVEL_BATCH_DATABASE_LOAD_H_

#include <string>
#include <vector>

#include "batch/csv_output.h"
#include "batch/database_table.h"
#include "batch/job.h"

namespace harvel::batch {

struct DatabaseSettings {
  std::string path;
  bool append = false;
  DatabaseTable table;
  const CsvPlan* plan = nullptr;  // the values of a row, as CSV puts them together
  bool trim = false;              // blanks at both ends of every value removed
  // A layout of record types, in place of `table` and `plan`.
  const RecordTypeRun* recordTypes = nullptr;
};

// The batch's exit status: 0 every file loaded, 1 the database or a data
// file cannot be opened, 2 a file failed.
int loadDatabase(const BatchSettings& settings, const DatabaseSettings& database, const std::vector<Job>& jobs);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_DATABASE_LOAD_H_
