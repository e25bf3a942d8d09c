#include "job/job_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/console/console.h"
#include "textio/files/string_item.h"

namespace harvel {
namespace {

TEST(JobNamesTest, SplitDataExtension) {
  struct Case {
    std::string baseName, expectBase, expectExt;
  } cases[] = {
      {"JOB.TXT", "JOB", ".TXT"},
      {"A.B.C", "A", ".B.C"},  // the first "." splits
      {".X", ".X", ".dat"},    // a "." in first place is part of the name
      {"JOB", "JOB", ".dat"},
      {"JOB.", "JOB", "."},
      {"", "", ".dat"},
      // Only the last component of a path splits.
      {"reports.2026/staff", "reports.2026/staff", ".dat"},
      {"./staff.dat", "./staff", ".dat"},
      {"../old.jobs/staff.TXT", "../old.jobs/staff", ".TXT"},
      {"a.b/.X", "a.b/.X", ".dat"},
      {"/srv/JOB.A.B", "/srv/JOB", ".A.B"},
      {"dir/", "dir/", ".dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseName);
    JobNames names;
    setDefaultExtensions(names);
    names.baseName = c.baseName;
    splitDataExtension(names);
    EXPECT_EQ(names.baseName, c.expectBase);
    EXPECT_EQ(names.dataExt, c.expectExt);
    EXPECT_EQ(names.outputExt, ".xtr");
    EXPECT_EQ(names.definitionExt, ".fld");
  }
}

TEST(JobNamesTest, Unnamed) {
  JobNames names;
  for (const char* name : {"", " "}) {
    names.baseName = name;
    EXPECT_TRUE(isUnnamed(names)) << '[' << name << ']';
  }
  for (const char* name : {"  ", "A", " A"}) {
    names.baseName = name;
    EXPECT_FALSE(isUnnamed(names)) << '[' << name << ']';
  }
}

TEST(StringItemTest, FirstItemOfATypedLine) {
  struct Case {
    std::string line, item;
  } cases[] = {
      {"  my job  ", "my job  "},
      {"abc, def", "abc"},
      {"\"a, b c\" rest", "a, b c"},
      {"\"ab", "ab"},
      {"\"", ""},
      {"    ", ""},
      {"", ""},
      {"\t\nJOB", "JOB"},
      {"ab\"c\",d", "ab\"c\""},
      {",x", ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::size_t position = 0;
    EXPECT_EQ(takeStringItemFrom(c.line, position), c.item);
  }
}

TEST(StringItemTest, ReadPositionMovesPastTheItemAndItsComma) {
  const std::string line = "\"q\" , two ,\"three\"";
  std::size_t position = 0;
  EXPECT_EQ(takeStringItemFrom(line, position), "q");
  EXPECT_EQ(takeStringItemFrom(line, position), "two ");
  EXPECT_EQ(takeStringItemFrom(line, position), "three");
  EXPECT_EQ(position, line.size());
  EXPECT_EQ(takeStringItemFrom(line, position), "");
}

TEST(CommandTailTest, ArgumentsJoinedWithoutLeadingBlanks) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"   JOB  "}, "JOB  "},
      {{"JOB.TXT", "x"}, "JOB.TXT x"},
      {{"", "JOB"}, "JOB"},
      {{"\tJOB"}, "\tJOB"},
      {{"\"My Job\""}, "\"My Job\""},
      {{std::string(200, 'j')}, std::string(200, 'j')},  // never cut
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("launcher")};
    for (const std::string& argument : c.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    EXPECT_EQ(commandTail(static_cast<int>(argv.size()), argv.data()), c.tail);
  }
}

TEST(CommandTailTest, AtMost127BytesFit) {
  struct Case {
    std::vector<std::string> arguments;
    bool fits;
  } cases[] = {
      {{}, true},
      {{std::string(127, 'j')}, true},
      {{std::string(128, 'j')}, false},
      {{std::string(63, 'a'), std::string(63, 'b')}, true},   // 127 with the blank between
      {{std::string(63, 'a'), std::string(64, 'b')}, false},
      {{"  " + std::string(126, 'j')}, false},  // leading blanks count
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("launcher")};
    for (const std::string& argument : c.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    EXPECT_EQ(commandTailFits(static_cast<int>(argv.size()), argv.data()), c.fits);
  }
}

}  // namespace
}  // namespace harvel
