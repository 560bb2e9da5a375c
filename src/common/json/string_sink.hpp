// What every JSON text of the library is written into.
#pragma once

#include <string>

namespace brelvok::common {

// RapidJSON's StringBuffer will not do: the writer reserves six times each string's length in it,
// in 32-bit arithmetic, and so overruns it on a string of more than 716 MB.
struct StringSink {
  using Ch = char;
  void Put(char c) { text.push_back(c); }
  void Flush() {}

  std::string text;
};

}  // namespace brelvok::common
