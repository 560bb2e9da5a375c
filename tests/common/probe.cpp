// Plays the second process, or a whole process's life, for the foundation's tests.
#include <sys/resource.h>
#include <sys/stat.h>

#include <iostream>
#include <string>

#include "brelvok/common/assert.hpp"
#include "brelvok/common/filesystem/file.hpp"
#include "brelvok/common/lock/lock.hpp"
#include "brelvok/common/os.hpp"

using namespace brelvok::common;

namespace {

// umask() can only be read by setting it, so the mask is 0 for a moment and then restored. The
// value is printed in octal.
void PrintMask(const char* when) {
  const mode_t mask = umask(0);
  umask(mask);
  std::cout << when << " " << std::oct << mask << std::endl;
}

// Constructed before the singletons, so destroyed after their time.
struct UsesSingletonsAtExit {
  // Set only by the "lifetime" mode, so the other modes print and write nothing at exit.
  bool armed = false;
  ~UsesSingletonsAtExit() {
    if (!armed) return;
    PrintMask("exit");
    SaveFile("late/file", OsHelper::Instance()->GetProcessFileName(), 0600);
  }
} atExit;

}  // namespace

// Needs a mode in argv[1]. The exit status carries the result: "trylock" gives 0 when it got the
// lock, and "instance" gives 1 when another instance runs.
int main(int, char** argv) {
  const std::string mode = argv[1];
  if (mode == "abort") {
    // Keeps the abort from leaving a core file.
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    AssertEqual(1, 0, false, "f", "g", 7);
  } else if (mode == "trylock") {  // FILE MODE START LENGTH
    Filelock lock(std::string{argv[2]});
    return lock.Trylock(std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5])) ? 0 : 1;
  } else if (mode == "instance") {
    try {
      OsHelper::Instance()->SingletonProcessInstance();
    } catch (const SystemException& e) {
      std::cout << e.what() << std::endl;
      return 1;
    }
    // std::endl flushes, so a parent that reads this line knows the lock is held. The read that
    // follows keeps the process alive until its input brings a byte or ends.
    std::cout << "running" << std::endl;
    std::cin.get();
  } else if (mode == "lifetime") {
    PrintMask("loaded");
    OsHelper::Instance();
    FileSystemHelper::Instance();
    PrintMask("used");
    atExit.armed = true;
  }
  return 0;
}
