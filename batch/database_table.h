// The table a database load fills: its name, its columns with the SQL type
// each typed column takes, and the statements that make it and fill it.
// Every table begins with the data file a row comes from and the row's
// number in that file (a record type's table with the data's line its
// record starts on too), then the layout's columns in the layout's order.
//
// Column types: an integer or a boolean (0 or 1) is INTEGER, a decimal
// REAL, a date TEXT as YYYY-MM-DD and a time TEXT as HH:MM:SS (the forms
// the database's own date functions read), a text TEXT.
#ifndef HARVEL_BATCH_DATABASE_TABLE_H_
#define HARVEL_BATCH_DATABASE_TABLE_H_

#include <string>
#include <vector>

#include "types/field_type.h"

namespace harvel::batch {

inline constexpr char kFileColumn[] = "_file";
inline constexpr char kRowColumn[] = "_row";
// The values that were not of their column's type, one row each.
inline constexpr char kRejectsTable[] = "_rejects";
// A record type's table: the line of the data its record starts on.
inline constexpr char kLineColumn[] = "_line";
// With record types, the lines no type takes: file, line, their bytes.
inline constexpr char kUnmatchedTable[] = "_unmatched";

struct DatabaseTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<types::FieldType> types;  // one for each column
  bool withLine = false;  // a record type's: _line after _row
};

const char* sqlTypeOf(types::ValueKind kind);

// "name" with every double quote doubled: an SQL identifier whatever its bytes.
std::string quotedName(const std::string& name);

// CREATE TABLE IF NOT EXISTS ... for the table, and for the rejects.
std::string createTableSql(const DatabaseTable& table);
std::string createRejectsSql();
std::string createUnmatchedSql();
// INSERT INTO ... VALUES (?, ?, ...), file and row first.
std::string insertSql(const DatabaseTable& table);
std::string insertRejectSql();
std::string insertUnmatchedSql();

// The columns a table of `table` has, name and declared type, as the
// database tells them: _file, _row (and _line), then the layout's.
std::vector<std::string> declaredColumns(const DatabaseTable& table);

// The table name a layout file gives: its name without folder and
// extension ("survey" for data/survey.cpy).
std::string tableNameOf(const std::string& layoutPath);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_DATABASE_TABLE_H_
