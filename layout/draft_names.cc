#include "layout/draft_names.h"

namespace harvel::layout {
namespace {

// A label as a column name: without the punctuation that ends it.
std::string nameOfLabel(std::string text) {
  while (!text.empty() && std::string(":.=#-").find(text.back()) != std::string::npos) text.pop_back();
  return text;
}

std::string unique(const std::string& name, TakenNames& taken) {
  std::string chosen = name;
  if (taken.names.count(chosen) != 0) {
    int& n = taken.nextSuffix.try_emplace(name, 2).first->second;
    for (chosen = name + "_" + std::to_string(n); taken.names.count(chosen) != 0;) {
      chosen = name + "_" + std::to_string(++n);
    }
    ++n;
  }
  taken.names.insert(chosen);
  return chosen;
}

}  // namespace

std::vector<std::string> fieldNames(const std::vector<Run>& runs, int line, TakenNames& taken) {
  std::vector<std::string> names;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].constant) continue;
    std::string name;
    if (r > 0 && runs[r - 1].constant) name = nameOfLabel(runs[r - 1].text);
    if (name.empty()) {
      name = std::string("l").append(std::to_string(line)).append("c").append(std::to_string(names.size() + 1));
    }
    names.push_back(unique(name, taken));
  }
  return names;
}

}  // namespace harvel::layout
