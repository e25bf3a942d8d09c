// harvel-batch's rows of one data file written in memory, by blocks or
// record by record, for the tests that hold the two ways against each other.
#ifndef HARVEL_TESTS_SUPPORT_WRITTEN_ROWS_H_
#define HARVEL_TESTS_SUPPORT_WRITTEN_ROWS_H_

#include <string>

#include "batch/row_output.h"
#include "extractor/field_definitions.h"
#include "textio/files/status.h"

namespace harvel::testing {

struct WrittenRows {
  Status status;
  std::string output;
  long records = 0;
};

// The rows of `data` by `definitions` as `rows` plans them, the way `route`
// says, in a fake file system.
WrittenRows writtenRows(const FieldDefinitions& definitions, const batch::RowOutput& rows, const std::string& data,
                        batch::RowRoute route);

}  // namespace harvel::testing

#endif  // HARVEL_TESTS_SUPPORT_WRITTEN_ROWS_H_
