// Any requests to any handlers. An input is a few lines of "HANDLER REQUEST", in which $DATA stands
// for the data directory and $SITE for the example graph. A name that is no handler's picks one.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "handlers.hpp"
#include "support/rig.hpp"

namespace mervick::test {
namespace {

namespace fs = std::filesystem;

void require(bool condition, const std::string& complaint) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", complaint.c_str());
  std::abort();
}

bool contains(const std::string& text, const char* part) { return text.find(part) != text.npos; }

bool isFileHandler(const std::string& handler) {
  return contains(handler, "ile") || contains(handler, "pcd");
}

// The statuses other than 0 that a handler may give; an empty set means that it must not fail.
// Exact names go first because the name parts below are coarser: pauseNavFun may give only 1, but
// its "Nav" would let 4 and 9 pass too.
std::set<int> failureStatuses(const std::string& handler) {
  static const std::map<std::string, std::set<int>> byName = {
      {"getRelocationStatusFun", {}}, {"getHistoryCyclesNavStatusFun", {}},
      {"chargeInitFun", {8}},         {"setDoorStatusFun", {2}},
      {"cyclesNavFun", {2, 16}},      {"parameterSetFun", {1, 2, 10}},
      {"pauseNavFun", {1}},           {"restoreNavFun", {1}},
      {"nodeSortFun", {1, 4}},        {"nodeSortWithFullPathFun", {1, 4}}};
  if (const auto found = byName.find(handler); found != byName.end()) return found->second;
  if (isFileHandler(handler)) return {2, 11};
  if (contains(handler, "Nav")) return {1, 4, 9};
  return {1};
}

const std::string& handlerFor(const std::string& name) {
  const auto& all = handlers();
  if (const auto found = all.find(name); found != all.end()) return found->first;
  // The sum of the characters modulo the number of handlers, so a name picks the same one each
  // time. With ten handlers "A" (65) would pick index 5; an empty name picks the first.
  return std::next(all.begin(), std::accumulate(name.begin(), name.end(), 0u) % all.size())->first;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Goes on behind the inserted text, so a `to` that contains `from` is not replaced again without
  // end. `from` must not be empty, as it would match at every position.
  for (size_t at = 0; (at = text.find(from, at)) != text.npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

// The data directory has neighbours, and links that lead to them and back.
class Sandbox {
 public:
  Sandbox() {
    rig_.commands->fileProcess.roots = {root_};
    writeFile(rig_.data / "data2/a.txt", "outside");
    writeFile(rig_.data / "a.pcd", "outside");
    fs::create_symlink(root_ + "/a.txt", rig_.data / "inward.txt");
    refill();
    outside_ = listOutside();
  }

  void play(const std::string& script) {
    bool touchedFiles = false;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
      // Without a space find gives npos, at which substr would throw; the size instead makes the
      // whole line the name and leaves the request empty.
      const size_t space = std::min(line.find(' '), line.size());
      const std::string& handler = handlerFor(line.substr(0, space));
      std::string in = line.substr(space);
      replaceAll(in, "$DATA", root_);
      replaceAll(in, "$SITE", MERVICK_SITE);

      const Reply reply = rig_.call(handler, in);
      check(handler, reply);
      // A 2 does not count as touching files, so a script whose file requests all give 2 skips the
      // comparison and the refill. requireInside waits for a 0 because it reads data.address
      // without checking that it is there.
      if (reply.status != 2 && (isFileHandler(handler) || handler == "parameterSetFun")) {
        touchedFiles = true;
        if (reply.status == 0) requireInside(in);
      }
    }

    // One sandbox serves all inputs, so this reset also runs when no file was touched. speedUp is
    // carried over; it is read before the assignment replaces the state.
    rig_.commands->setCycleNavThreadStop();
    rig_.commands->fileProcess.dataInfo.initDataInfo();
    sim::robot().update([](sim::State& state) { state = {{}, true, true, state.speedUp}; });
    if (!touchedFiles) return;
    require(listOutside() == outside_, "something outside the data directory changed");
    refill();
  }

 private:
  static void check(const std::string& handler, const Reply& reply) {
    const std::string what = handler + " gave " + std::to_string(reply.status) + " " + reply.text;
    require(reply.status == 0 || failureStatuses(handler).count(reply.status) != 0, what);
    rapidjson::Document json;
    json.Parse(reply.text.c_str());
    // The order matters: HasMember needs an object and [] an existing member. The value must be a
    // JSON boolean, so a 1 in place of true fails.
    require(json.IsObject() && json.HasMember("succeed") && json["succeed"] == (reply.status == 0),
            what);
  }

  // A second opinion on the white list, which also sees beyond the neighbours.
  void requireInside(const std::string& in) const {
    rapidjson::Document json;
    json.Parse(in.c_str());
    std::error_code ignored;
    const std::string path = fs::weakly_canonical(json["data"]["address"].GetString(), ignored);
    // The closing slashes keep data2 from passing as data, while the directory itself still
    // passes. If weakly_canonical fails, path is empty and is refused. Links are resolved in path
    // but not in root_, which must therefore hold none.
    require((path + "/").rfind(root_ + "/", 0) == 0, "served outside the data directory: " + path);
  }

  void refill() {
    // Removes the links themselves, not what they lead to, so the neighbours survive.
    fs::remove_all(root_);
    writeFile(root_ + "/a.txt", "text");
    writeFile(root_ + "/maps/a.pcd", std::string(2500, '\xfe'));
    fs::create_symlink("a.txt", root_ + "/link.txt");
    fs::create_symlink("../a.pcd", root_ + "/out.pcd");
    fs::create_symlink("../new.txt", root_ + "/dangling.txt");
    fs::create_directory_symlink("../data2", root_ + "/out");
  }

  std::map<fs::path, std::string> listOutside() const {
    std::map<fs::path, std::string> entries;
    for (fs::recursive_directory_iterator entry(rig_.data.path()), end; entry != end; ++entry) {
      if (entry->path() == root_) entry.disable_recursion_pending();
      // Links come first because is_regular_file follows them: inward.txt would otherwise be
      // listed with the text of a.txt in the data directory, which a handler may change.
      entries[entry->path()] = entry->is_symlink()        ? fs::read_symlink(*entry).string()
                               : entry->is_regular_file() ? readFile(entry->path())
                                                          : "";
    }
    return entries;
  }

  Rig rig_;
  const std::string root_ = rig_.data / "data";
  std::map<fs::path, std::string> outside_;
};

}  // namespace
}  // namespace mervick::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static mervick::test::Sandbox sandbox;
  sandbox.play(std::string(bytes, bytes + size));
  return 0;
}
