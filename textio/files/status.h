// Status: the outcome of an operation that can fail. A failure carries
// exactly one failure code (failure_codes.h) and, once known, the numbered
// place of the program where it arose, which the standard failure report
// prints. Each program numbers its own places (extractor/places.h,
// launcher/places.h); the numbers share one range, so no two places of the
// system have the same number.
#ifndef HARVEL_TEXTIO_FILES_STATUS_H_
#define HARVEL_TEXTIO_FILES_STATUS_H_

namespace harvel {

// A numbered place; Place{} (kNone) is "no place known yet".
enum class Place : int { kNone = 0 };

inline constexpr int placeNumber(Place place) { return static_cast<int>(place); }

class [[nodiscard]] Status {
 public:
  // Success.
  constexpr Status() = default;

  static constexpr Status failure(int code) { return Status(code, Place::kNone); }

  constexpr bool ok() const { return code_ == 0; }
  constexpr int code() const { return code_; }
  constexpr Place place() const { return place_; }
  constexpr bool is(int code) const { return code_ == code; }

  // The same outcome with its place set, unless a place is already known.
  constexpr Status at(Place place) const {
    return Status(code_, (ok() || place_ != Place::kNone) ? place_ : place);
  }

 private:
  constexpr Status(int code, Place place) : code_(code), place_(place) {}

  int code_ = 0;
  Place place_ = Place::kNone;
};

}  // namespace harvel

// Returns from the enclosing function when the expression fails.
#define HARVEL_RETURN_IF_FAILED(expr)          \
  do {                                         \
    ::harvel::Status harvel_status_ = (expr);  \
    if (!harvel_status_.ok()) return harvel_status_; \
  } while (0)

#endif  // HARVEL_TEXTIO_FILES_STATUS_H_
