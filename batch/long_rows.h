// The long form of a repeated group (record_types/repeated_group.h): each
// record becomes one row an occurrence, the record's other columns on each
// row, the occurrence's number (1, 2, ...) where the group's columns begin,
// then that occurrence's fields. It is a plan of steps like any other
// (csv_output.h): the other columns' fields are cut again for every row and
// the number is a text the plan keeps, so the block path, the reading by
// characters, big files in pieces and the database all write it as they
// write the wide form.
#ifndef HARVEL_BATCH_LONG_ROWS_H_
#define HARVEL_BATCH_LONG_ROWS_H_

#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_output.h"
#include "record_types/repeated_group.h"
#include "types/field_type.h"

namespace harvel::batch {

struct LongRows {
  CsvPlan values;
  std::vector<std::string> names;
  std::vector<types::FieldType> types;  // the number is an integer
};

// The group of `groups` that --long names (`wanted`), or the only one when
// `wanted` is empty; null with `error` in words when there is none such.
const record_types::RepeatedGroup* chooseGroup(const std::vector<record_types::RepeatedGroup>& groups,
                                               const std::string& wanted, const std::string& layout,
                                               std::string* error);

// The long form's columns over a wide row's columns `names` and `types`
// (text for each when empty): the others as they are, and where the
// group's columns begin the occurrence's number (an integer) and one
// occurrence's fields under their own names.
void planLongColumns(const record_types::RepeatedGroup& group, const std::vector<std::string>& names,
                     const std::vector<types::FieldType>& types, std::vector<std::string>* longNames,
                     std::vector<types::FieldType>* longTypes);

// The values of the long row of occurrence `k` (from 1) of a wide row's
// `values`, in the order of planLongColumns.
void longRowValues(const record_types::RepeatedGroup& group, const std::vector<std::string_view>& values, int k,
                   std::vector<std::string_view>* row);

// The long form of `group` over the wide plan `wide`, whose rows are one a
// record, one value a column, named `names` and typed `types` (text for
// each when empty).
bool planLongRows(const CsvPlan& wide, const record_types::RepeatedGroup& group, const std::vector<std::string>& names,
                  const std::vector<types::FieldType>& types, LongRows* rows, std::string* error);

}  // namespace harvel::batch

#endif  // HARVEL_BATCH_LONG_ROWS_H_
