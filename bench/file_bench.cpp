// Block transfers of a 256 MiB file in 64 KiB blocks, through the handlers, in a memory-backed
// directory.
#include <malloc.h>

#include <algorithm>
#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/transform_width.hpp>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>

#include "bounds.hpp"
#include "support/rig.hpp"

namespace mervick::bench {
namespace {

namespace fs = std::filesystem;
using brelvok::robot::slam::FileProcess;

constexpr int kBlockSizeKB = 64;
constexpr size_t kBlockSize = kBlockSizeKB * 1024;
constexpr int kBlocks = 4096;
constexpr int kTransfers = 7;

void require(bool condition, const std::string& complaint) {
  if (!condition) throw std::runtime_error(complaint);
}

// One direction and one encoding. The file is one block of random bytes, repeated.
class Transfer {
 public:
  // The handler's name alone picks the direction and the encoding. The block count is part of the
  // path, so that a large and a small transfer can exist side by side as 4096.png and 512.png; two
  // of the same size and extension would share one file, which the first destructor removes.
  // isBase64_ must stay declared before path_, whose initialiser reads it.
  Transfer(const std::string& handler, int blocks = kBlocks)
      : handler_(handler),
        isRead_(handler.find("Get") != handler.npos),
        isBase64_(handler.find("pcd") != handler.npos),
        blocks_(blocks),
        path_(rig().data / (std::to_string(blocks) + (isBase64_ ? ".pcd" : ".png"))) {
    // The generator keeps its default seed, so each run of the program transfers the same bytes.
    std::vector<char> bytes(kBlockSize);
    std::generate(bytes.begin(), bytes.end(), std::minstd_rand());
    test::Strings encoded;
    FileProcess::splitBufferToStrings(bytes, kBlockSize, encoded);
    block_ = isBase64_ ? encoded.front() : std::string(bytes.begin(), bytes.end());
    request_ =
        test::request(R"("address":)" + test::jsonString(path_) +
                      (isRead_ ? R"(,"blockNum":)"
                               : R"(,"content":)" + test::jsonString(block_) + R"(,"blockSum":)" +
                                     std::to_string(blocks) + R"(,"blockCur":)"));
    // The request ends in "}}", and the block number belongs just before it. run() replaces
    // everything from here on, so `"blockNum":}}` becomes `"blockNum":1}}` and then
    // `"blockNum":2}}`, without building the long request anew.
    numberAt_ = request_.size() - 2;
    // The file holds the raw bytes even for a Base64 handler, as the encoding applies only to what
    // travels.
    if (isRead_) writeRepeated(path_, {bytes.data(), bytes.size()});
  }
  ~Transfer() { fs::remove(path_); }

  static test::Rig& rig() {
    // All transfers share this one rig, which is built at the first call and lasts until the
    // program ends.
    static test::Rig rig("/dev/shm");
    rig.commands->fileProcess.dataInfo.blockSizeKB = kBlockSizeKB;
    return rig;
  }

  void writeRepeated(const std::string& path, std::string_view block) const {
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < blocks_; ++i) file << block;
  }

  // Gives the seconds of each request.
  std::vector<double> run() {
    // A write starts without a file, so the size checked at the end comes from this run alone. The
    // removal is not timed.
    if (!isRead_) fs::remove(path_);
    std::vector<double> seconds;
    for (int number = 1; number <= blocks_; ++number) {
      request_.replace(numberAt_, request_.npos, std::to_string(number) + "}}");
      test::Reply reply;
      seconds.push_back(secondsOf([&] { reply = rig().call(handler_, request_); }));
      require(reply.status == 0, reply.text);
    }
    require(fs::file_size(path_) == blocks_ * kBlockSize, "the file has the wrong size");
    return seconds;
  }

  double secondsInAll() {
    const std::vector<double> seconds = run();
    return std::accumulate(seconds.begin(), seconds.end(), 0.0);
  }

  // Without a read's first request and a write's last, which handle the whole file.
  double secondsPerBlock() {
    malloc_trim(0);  // Or a small file would find its memory mapped already, and a large one not.
    const std::vector<double> seconds = run();
    // Both ends are left out in either direction, so 4096 requests are averaged over 4094. There
    // must be more than two blocks.
    return std::accumulate(seconds.begin() + 1, seconds.end() - 1, 0.0) / (blocks_ - 2);
  }

  const std::string& path() const { return path_; }
  const std::string& block() const { return block_; }

 private:
  const std::string handler_;
  const bool isRead_;
  const bool isBase64_;
  const int blocks_;
  const std::string path_;
  std::string block_;  // As it travels.
  std::string request_;
  size_t numberAt_ = 0;
};

void PointCloudReadAgainstBoostAlone(benchmark::State& state) {
  namespace iterators = boost::archive::iterators;
  using Encoder = iterators::base64_from_binary<iterators::transform_width<const char*, 6, 8>>;

  Transfer read("pcdGetFun");
  const std::string bytes = test::readFile(read.path());
  // Four characters for every three bytes, and one more group for the rest. The 268435456 bytes
  // leave one over, whose group has two characters of data; the fill supplies its two '=' signs.
  std::string text(bytes.size() / 3 * 4 + 4, '=');
  const auto encode = [&] {
    std::copy(Encoder(bytes.data()), Encoder(bytes.data() + bytes.size()), text.begin());
    // Nothing reads the text, so this barrier keeps the compiler from treating the writes to it as
    // needless.
    benchmark::ClobberMemory();
  };
  expectRateAtLeast(
      state, 0.6, [&] { return read.secondsInAll(); }, [&] { return secondsOf(encode); });
}
BENCHMARK(PointCloudReadAgainstBoostAlone)->Iterations(kTransfers);

void PointCloudWriteAgainstBase64Tool(benchmark::State& state) {
  Transfer write("pcdWriteFun");
  const test::TempDir directory("/dev/shm");
  const std::string text = directory / "text", decoded = directory / "decoded";
  write.writeRepeated(text, write.block());
  const auto decode = [&] {
    // Removed outside the timing, as Transfer::run() does with its own file, so that neither side
    // pays for discarding the previous round's output.
    fs::remove(decoded);
    const std::string command = "base64 -d " + text + " >" + decoded;
    return secondsOf([&] { require(std::system(command.c_str()) == 0, command + " failed"); });
  };
  expectRateAtLeast(
      state, 0.7, [&] { return write.secondsInAll(); }, decode);
  require(test::readFile(write.path()) == test::readFile(decoded), "the two files differ");
}
BENCHMARK(PointCloudWriteAgainstBase64Tool)->Iterations(kTransfers);

double statusBytes(const std::string& key) {
  const std::string status = test::readFile("/proc/self/status");
  // The kernel gives the figure in kB: from "VmRSS:  1234 kB", stod skips the blanks, stops after
  // 1234, and the result is 1263616.
  return 1024 * std::stod(status.substr(status.find(key) + key.size()));
}

void PeakMemoryOverBlocks(benchmark::State& state, const char* handler) {
  Transfer transfer(handler);
  // Gives back what earlier benchmarks freed. Otherwise it would raise the baseline, and the
  // transfer could reuse it without any growth showing.
  malloc_trim(0);
  test::writeFile("/proc/self/clear_refs", "5");  // The peak starts again from the present.
  const double before = statusBytes("VmRSS:");
  while (state.KeepRunning()) transfer.run();
  expectAtMost(state, 1.15, (statusBytes("VmHWM:") - before) / (kBlocks * transfer.block().size()));
}

// A file eight times the size; growth with it would show as a ratio of eight. Neither fits a cache.
void BlockTimeOverSmallFile(benchmark::State& state, const char* handler) {
  Transfer large(handler), small(handler, kBlocks / 8);
  expectRatioAtMost(
      state, 1.5, [&] { return large.secondsPerBlock(); }, [&] { return small.secondsPerBlock(); });
}

// Initialised before main() runs, so these benchmarks are registered in time. The handler goes
// into the name because the reporter prints nothing else that would tell the four apart.
const bool kRegistered = [] {
  for (const char* handler : {"bigFileGetFun", "bigFileWriteFun", "pcdGetFun", "pcdWriteFun"}) {
    const std::string suffix = std::string("/") + handler;
    benchmark::RegisterBenchmark(("PeakMemoryOverBlocks" + suffix).c_str(), PeakMemoryOverBlocks,
                                 handler)
        ->Iterations(1);
    benchmark::RegisterBenchmark(("BlockTimeOverSmallFile" + suffix).c_str(),
                                 BlockTimeOverSmallFile, handler)
        ->Iterations(3);
  }
  return true;
}();

}  // namespace
}  // namespace mervick::bench
