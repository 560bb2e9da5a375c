/*
 * Builds the text of an exception: the constructor takes the code and message, Init adds the place
 * it came from, and ToString joins them through AddDetail.
 */
#include "brelvok/common/exception.hpp"

namespace brelvok::common {

Exception::Exception(int32_t code, const std::string& message) : code_(code), message_(message) {}

// Gives the message without code or place. The pointer leads into message_ and lasts no longer
// than the exception.
const char* Exception::what() const noexcept { return message_.c_str(); }

std::string Exception::GetClassName() const { return "Exception"; }

void Exception::Init(const char* file, const char* function, int32_t line) {
  file_ = file;
  function_ = function;
  line_ = line;
}

std::string Exception::ToString() const {
  std::ostringstream os;
  AddDetail(os);
  return os.str();
}

// std::to_string keeps the numbers plain whatever the stream's locale and flags.
void Exception::AddDetail(std::ostringstream& os) const {
  os << "Catch " << GetClassName() << " code:" << std::to_string(code_) << ", message:" << message_
     << '\n';
  // The place is written only when file, function and a line of at least 1 are all known.
  if (!file_.empty() && !function_.empty() && line_ >= 1) {
    os << " at __FILE__:" << file_ << ", __LINE__:" << std::to_string(line_)
       << ", __FUNCTION__:" << function_ << '\n';
  }
}

}  // namespace brelvok::common
