// --schema: a Table Schema (the JSON of the Frictionless Data standard)
// beside each CSV output, DIR/BASE.schema.json, so a reader loads the
// typed columns without guessing: each field's name and type (integer,
// number, date, time, boolean, string) as --typed writes the values, the
// empty cell as the missing value, and the layout's labels of a field's
// values as its categories. One small JSON file that the usual readers of
// tabular data take as it is, where CSVW wants a metadata document naming
// the CSV by URL and CREATE TABLE text speaks for one database's dialect.
#ifndef HARVEL_BATCH_TABLE_SCHEMA_H_
#define HARVEL_BATCH_TABLE_SCHEMA_H_

#include <string>
#include <vector>

#include "types/field_type.h"

namespace harvel::batch {

std::string tableSchemaJson(const std::vector<std::string>& names, const std::vector<types::FieldType>& types);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_TABLE_SCHEMA_H_
