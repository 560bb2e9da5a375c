// What a log line costs the thread that writes it, against spdlog's file logger.
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>

#include "bounds.hpp"
#include "brelvok/common/log/log_store.hpp"
#include "brelvok/common/log/logger.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"

namespace {
// Counted per thread, so that what a log store allocates on a thread of its own is not charged to
// the caller.
thread_local size_t allocations = 0;
}

// Not inlined, or the compiler takes the pair for mismatched.
[[gnu::noinline]] void* operator new(size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size)) return memory;
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so both forms of delete must hand it to
// free.
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace mervick::bench {
namespace {

using namespace brelvok::common;

// About 1 MB, well below the buffer's limit.
constexpr unsigned kLinesPerRound = 10'000;

// An asynchronous store with the default settings.
Logger makeLogger(const std::string& fileName) {
  const auto policy = std::make_shared<LogStorePolicy>();
  policy->fileName = fileName;
  return {kLogInfo, std::make_shared<LogFileAsyncStore>(std::make_shared<LogKeeper>(policy))};
}

uintmax_t sizeOf(const std::string& fileName) {
  // A file that does not exist yet counts as empty, so the first round can compute its expected
  // size before anything is written.
  return std::filesystem::exists(fileName) ? std::filesystem::file_size(fileName) : 0;
}

// Both lines must produce text of the same length for the same `i`, because the bytes of a peer
// round serve as the expected growth of our file.
template <typename OurLine, typename PeerLine>
void compareLines(benchmark::State& state, OurLine ourLine, PeerLine peerLine) {
  const test::TempDir dir;
  const std::string ourFile = dir / "ours.log";
  const std::string peerFile = dir / "peer.log";
  Logger ours = makeLogger(ourFile);
  spdlog::logger peer("peer", std::make_shared<spdlog::sinks::basic_file_sink_mt>(peerFile));
  // The process id goes in as text: %P would cost the peer a system call for every line.
  peer.set_pattern("[%Y-%m-%d %H:%M:%S.%e] [INFO] [" + std::to_string(getpid()) + "] [%t] %v");

  const auto round = [](auto& logger, auto line) {
    return secondsOf([&] {
      for (unsigned i = 0; i < kLinesPerRound; ++i) line(logger, i);
    });
  };
  // This round only measures the size. The flush must come before sizeOf(), which sees nothing
  // that is still buffered. Every round repeats the same values of `i`, so the size holds for all
  // of them.
  round(peer, peerLine);
  peer.flush();
  const uintmax_t bytesPerRound = sizeOf(peerFile);

  const Side ourSide = [&] {
    const uintmax_t expected = sizeOf(ourFile) + bytesPerRound;
    const double seconds = round(ours, ourLine);
    // Waits outside the timing until the whole round is in the file, so the next one does not
    // start behind a backlog. The sizes must be equal: a missing byte and an extra one both fail.
    if (!test::eventually([&] { return sizeOf(ourFile) == expected; })) {
      throw std::runtime_error("lines were dropped, or differ from the peer's");
    }
    return seconds;
  };
  const Side peerSide = [&] {
    const double seconds = round(peer, peerLine);
    peer.flush();
    // As our side does while it waits for its file, so that neither starts on a warmer processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return seconds;
  };
  expectRatioAtMost(state, 1.5, ourSide, peerSide);
}

void LogLineAgainstSpdlog(benchmark::State& state) {
  compareLines(
      state,
      [](Logger& log, unsigned i) { log.Log(kLogInfo, "Dds model inited default. domainId:", i); },
      [](spdlog::logger& log, unsigned i) {
        log.info("Dds model inited default. domainId:{}", i);
      });
}
BENCHMARK(LogLineAgainstSpdlog)->Iterations(kRounds);

void LogLineWithDoublesAgainstSpdlog(benchmark::State& state) {
  const std::string map = "first_floor";
  compareLines(
      state,
      [&](Logger& log, unsigned i) {
        log.Log(kLogInfo, "map:", map, " x:", i * 0.1, " y:", i / 3.0);
      },
      [&](spdlog::logger& log, unsigned i) {
        // Six decimals match the text of our logger: for i = 1 both lines end in "x:0.100000
        // y:0.333333". Another precision would change the length and fail the size check in
        // compareLines().
        log.info("map:{} x:{:.6f} y:{:.6f}", map, i * 0.1, i / 3.0);
      });
}
BENCHMARK(LogLineWithDoublesAgainstSpdlog)->Iterations(kRounds);

void AllocationsOfFilteredLogLines(benchmark::State& state) {
  const test::TempDir dir;
  Logger logger = makeLogger(dir / "ours.log");
  // Too long for the buffer inside a std::string, so even one copy of it would have to allocate.
  const std::string text(100, 'x');
  const std::filesystem::path needsAStream = dir.path();

  size_t counted = 0;
  while (state.KeepRunning()) {
    const size_t before = allocations;
    // Below the logger's level of kLogInfo, so nothing should be copied or formatted for it.
    logger.Log(kLogDebug, "a text too long for a short string:", text, 1.5, needsAStream);
    counted += allocations - before;
  }

  // A line that passes the filter has to raise the counter. If it did not, a count of zero above
  // would prove nothing.
  const size_t before = allocations;
  logger.Log(kLogInfo, text);
  if (allocations == before) throw std::runtime_error("allocations are not being counted");
  // The total over all iterations, not an average, so a single allocation in 10,000 lines misses
  // the bound.
  expectAtMost(state, 0, counted);
}
BENCHMARK(AllocationsOfFilteredLogLines)->Iterations(kLinesPerRound);

}  // namespace
}  // namespace mervick::bench
