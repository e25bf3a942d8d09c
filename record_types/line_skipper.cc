#include "record_types/line_skipper.h"

namespace harvel::record_types {

int LineSkipper::take(std::string_view line) {
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    const SkipRule& rule = rules_[i];
    const int taken = static_cast<int>(i);
    switch (rule.kind) {
      case SkipRule::Kind::kLine:
        if (passesAll(rule.when, line, nullptr)) return taken;
        break;
      case SkipRule::Kind::kHeading:
        if (inside_[i]) {
          if (!passesAll(rule.until, line, nullptr)) return taken;
          inside_[i] = false;
          if (rule.through) return taken;
        } else if (passesAll(rule.when, line, nullptr)) {
          // The page break is the heading's first line; a heading may end
          // on the same line only with through.
          inside_[i] = !(rule.through && passesAll(rule.until, line, nullptr));
          return taken;
        }
        break;
      case SkipRule::Kind::kOutside:
        if (!inside_[i]) {
          if (passesAll(rule.when, line, nullptr)) inside_[i] = true;
          return taken;
        }
        if (passesAll(rule.until, line, nullptr)) {
          inside_[i] = false;
          return taken;
        }
        break;
    }
  }
  return -1;
}

}  // namespace harvel::record_types
