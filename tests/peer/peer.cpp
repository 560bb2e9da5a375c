// mervick_peer plays the robot's other processes for the tests, the benchmarks and the demo, and
// for a person beside the example host; kUsage below tells how to use it. It uses idlc's generated
// C types and nothing of libmervick.so, so that the two ends cannot share a mistake.
#include <dds/dds.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "brelvok_api/rpc.h"
#include "brelvok_rk/wireless_controller.h"
#include "peer/bare_participant.hpp"
#include "support/domain_lease.hpp"
#include "support/wait.hpp"

namespace mervick::test {
namespace {

// main prints this to standard output for --help and to standard error after a bad argument. 232
// is kHighestDomain and 20 ms is kControllerPeriod, so a change there is a change here too.
constexpr char kUsage[] = R"(Usage: mervick_peer DOMAIN|lease [xcdr1|xcdr2]

Plays the robot's other processes: the sport service, its lease service and the wireless
controller. It talks on the loopback interface only, in the DDS domain DOMAIN, from 0 to 232, or
with "lease" in one that no test or demo on this machine holds, which it keeps until it ends. Its
writers use the encoding given, XCDR1 by default.

It prints "ready DOMAIN", answers each line of standard input with one line, "ok ..." or
"error ...", and exits at the end of input. The error for a line that it does not understand names
the word that is wrong and what was expected.

  wait TOPIC                  waits until its writer of TOPIC has matched a reader
  joystick LX LY RX RY KEYS   writes a controller sample: the sticks' axes, and the buttons held,
                              one bit each (256 is A); answers with the CLOCK_MONOTONIC
                              nanoseconds just before the write
  hold LX LY RX RY KEYS       the same, and repeats it every 20 ms as a real controller does,
                              until the next "joystick" or "hold"
  answer API CODE [DATA]      answers that API so from now on
  mute API                    does not answer that API from now on
  reply ID API CODE [DATA]    writes a sport reply now
  revoke                      forgets every lease
  next SERVICE                waits for the oldest request, no-op probes aside, that "next" has
                              not yet shown: ID API LEASE PRIORITY NOREPLY BINARY-SIZE PARAMETER
  mirror request|response|joystick
                              copies that message type from "mirror/KIND/in" to "mirror/KIND/out"

Left to itself it grants and renews leases, reports a version, and answers any other call with
code 0 and the call's own parameter and binary.

Beside "mervick_host --domain DOMAIN", "hold 0 0 0 0 256" holds A down, which stops a route with
code 14, as does "hold 0.5 0 0 0 0", a stick pushed; "hold 0 0 0 0 0" lets go.
)";

using Request = brelvok_api_msg_dds__Request_;
using Response = brelvok_api_msg_dds__Response_;
using Controller = brelvok_rk_msg_dds__WirelessController_;

constexpr char kControllerTopic[] = "rt/wirelesscontroller";
// Those that the peer plays.
const std::string kServices[] = {"sport", "sport_lease"};
constexpr std::chrono::milliseconds kControllerPeriod{20};

// handle() compares these ids without looking at the service, so "sport" and "sport_lease" both
// answer each of them, and a script set by "answer" or "mute" holds for both.
constexpr int64_t kVersionApi = 1;
constexpr int64_t kNoopApi = 2;
constexpr int64_t kApplyLeaseApi = 101;
constexpr int64_t kRenewLeaseApi = 102;
constexpr int32_t kNotImplemented = 3203;
constexpr int32_t kNoSuchLease = 3206;

// What a line that is not understood gets.
std::invalid_argument misunderstood(const std::string& what) {
  return std::invalid_argument(what + "; see mervick_peer --help");
}

// The words of a command. Asking for one that is missing or malformed throws, naming it.
class Arguments {
 public:
  explicit Arguments(const std::string& line) : words_(line) {}

  // Comes before the other readers: it checks the whole line for NUL, and it sets command_, which
  // their messages quote.
  std::string command() {
    // The texts that the peer writes end at a NUL.
    if (const std::string line = words_.str(); line.find('\0') != std::string::npos) {
      const size_t nul = line.find('\0');
      // Cuts out the word around the NUL, to name it. In "answer 1 0 a\0b", with \0 as one byte,
      // the last blank before it is at 10, so the word starts at 11 and has three bytes.
      const size_t start = line.find_last_of(" \t", nul) + 1;  // npos + 1 is 0
      std::string word = line.substr(start, line.find_first_of(" \t", nul) - start);
      // what() is read as a C string, so a raw NUL would cut the message there. Each becomes two
      // characters, a backslash and a 0.
      for (size_t at = 0; (at = word.find('\0', at)) != std::string::npos; at += 2) {
        word.replace(at, 1, "\\0");
      }
      throw misunderstood("NUL byte in \"" + word + '"');
    }
    if (!(words_ >> command_)) throw misunderstood("no command");
    return command_;
  }
  std::string word() {
    std::string word;
    if (!(words_ >> word)) throw misunderstood("too few words for \"" + command_ + '"');
    return word;
  }
  // In decimal, or in hexadecimal or octal with C's prefix.
  template <typename Integer = int64_t>
  Integer integer() {
    using Limits = std::numeric_limits<Integer>;
    // strtoll in base 0 reads "256", "0x100" and "0400" as the same number. The long long that it
    // yields is then held against the range of Integer: for uint16_t, "65536" and "-1" are refused
    // with "expected a whole number from 0 to 65535".
    const std::string text = word();
    const std::optional<long long> value = parsed<long long>(
        text, [](const char* start, char** end) { return std::strtoll(start, end, 0); });
    if (!value || *value < Limits::min() || *value > Limits::max()) {
      const bool isWhole = Limits::min() == std::numeric_limits<long long>::min() &&
                           Limits::max() == std::numeric_limits<long long>::max();
      throw bad(text, "a whole number" + (isWhole ? std::string()
                                                  : " from " + std::to_string(+Limits::min()) +
                                                        " to " + std::to_string(+Limits::max())));
    }
    return static_cast<Integer>(*value);
  }
  float real() {
    const std::string text = word();
    // strtof also takes "inf" and "nan", which isfinite then refuses; "1e99" is beyond a float and
    // already fails in parsed().
    const std::optional<float> value =
        parsed<float>(text, [](const char* start, char** end) { return std::strtof(start, end); });
    if (!value || !std::isfinite(*value)) throw bad(text, "a decimal number");
    return *value;
  }
  // Blanks before the text are dropped and those inside it kept, so DATA may be JSON with spaces.
  // With nothing left the result is empty. An end() after it finds no word.
  std::string rest() {
    std::string rest;
    std::getline(words_ >> std::ws, rest);
    return rest;
  }
  // Throws if a word is left.
  void end() {
    if (std::string word; words_ >> word) {
      throw misunderstood("too many words for \"" + command_ + "\": \"" + word + '"');
    }
  }

 private:
  static std::invalid_argument bad(const std::string& word, const std::string& expected) {
    return misunderstood("bad number \"" + word + "\", expected " + expected);
  }

  // What `parse`, a function of the C library, makes of the whole of `text`; nothing when it stops
  // short or the value is out of range.
  template <typename Value, typename Parse>
  static std::optional<Value> parsed(const std::string& text, Parse parse) {
    char* end = nullptr;
    // The C functions do not clear errno on success, so an old ERANGE would spoil a good number.
    // The test of end refuses "12x", where parsing stops at the x, and "x", where it does not
    // start.
    errno = 0;
    const Value value = parse(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
    return value;
  }

  std::istringstream words_;
  std::string command_;
};

struct Answer {
  int32_t code = 0;
  std::string data;
};

Answer readAnswer(Arguments& arguments) {
  const int32_t code = arguments.integer<int32_t>();
  return {code, arguments.rest()};
}

class Peer {
 public:
  // The thread starts last, when the writer and the fields that it uses exist. If a later step
  // threw, destroying a joinable std::thread would end the process.
  Peer(dds_domainid_t domain, dds_data_representation_id_t representation)
      : participant_(domain, representation) {
    for (const std::string& service : kServices) serve(service);
    repeater_ = std::thread(&Peer::repeatHeldSample, this);
  }

  ~Peer() {
    {
      // quit_ changes under the mutex, so that the thread cannot test it, miss the notification
      // and sleep out another period. The join precedes the end of the members that the thread
      // uses.
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    quitting_.notify_all();
    repeater_.join();
  }

  // Gives what follows "ok". Each command reads all its words before it acts.
  std::string run(Arguments arguments) {
    const std::string command = arguments.command();
    if (command == "joystick" || command == "hold") {
      return writeController(arguments, command == "hold");
    }
    if (command == "next") {
      const std::string service = arguments.word();
      arguments.end();
      return nextRequest(service);
    }

    if (command == "wait" || command == "mirror") {
      const std::string name = arguments.word();
      arguments.end();
      command == "wait" ? waitForReader(name) : mirror(name);
    } else if (command == "reply") {
      const int64_t id = arguments.integer();
      const int64_t api = arguments.integer();
      // serve("sport") made this writer in the constructor, so at() finds it. No request need have
      // come with this id, and the reply's binary is empty.
      reply(writers_.at("rt/api/sport/response"), {id, api}, readAnswer(arguments), {});
    } else if (command == "answer" || command == "mute") {
      const int64_t api = arguments.integer();
      // Stays empty for "mute". In scripted_ an empty answer means silence, while an API without
      // an entry gets the built-in behaviour of handle(). No command removes an entry, so a
      // scripted API stays so until the peer ends.
      std::optional<Answer> answer;
      if (command == "answer") answer = readAnswer(arguments);
      arguments.end();
      const std::lock_guard lock(mutex_);
      scripted_[api] = answer;
    } else if (command == "revoke") {
      arguments.end();
      const std::lock_guard lock(mutex_);
      // last_lease_ stays as it is, so that a revoked id is not given out again and its holder's
      // next renewal gets kNoSuchLease.
      leases_.clear();
    } else {
      throw misunderstood("unknown command \"" + command + '"');
    }
    return "";
  }

 private:
  dds_entity_t addWriter(const std::string& topic, const dds_topic_descriptor_t& type) {
    return writers_[topic] = participant_.createWriter(topic, type);
  }

  void waitForReader(const std::string& topic) {
    const auto found = writers_.find(topic);
    if (found == writers_.end()) throw misunderstood("unknown topic \"" + topic + '"');
    const dds_entity_t writer = found->second;
    if (!eventually([&] { return dds_get_matched_subscriptions(writer, nullptr, 0) > 0; })) {
      throw std::runtime_error("no reader of " + topic);
    }
  }

  std::string writeController(Arguments& arguments, bool hold) {
    // Braces guarantee that the words are read from left to right; the arguments of an ordinary
    // call might be read in another order, which would swap the axes.
    const Controller sample{arguments.real(), arguments.real(), arguments.real(), arguments.real(),
                            arguments.integer<uint16_t>()};
    arguments.end();
    // One lock covers the change of held_ and the write, so repeatHeldSample cannot put an older
    // held sample after this one. The time is taken once the lock is held, so that waiting for it
    // does not count.
    const std::lock_guard lock(mutex_);
    held_ = hold ? std::optional(sample) : std::nullopt;
    const std::chrono::nanoseconds now = std::chrono::steady_clock::now().time_since_epoch();
    checked(dds_write(controller_, &sample));
    return std::to_string(now.count());
  }

  void repeatHeldSample() {
    std::unique_lock lock(mutex_);
    // wait_for gives the value of the predicate: false after 20 ms without quit_, which leads to a
    // write, and true once quit_ is set. It releases the mutex while it waits, so commands and
    // callbacks get their turn.
    while (!quitting_.wait_for(lock, kControllerPeriod, [&] { return quit_; })) {
      if (held_) dds_write(controller_, &*held_);
    }
  }

  void mirror(const std::string& kind) {
    const std::map<std::string, const dds_topic_descriptor_t*> types{
        {"request", &brelvok_api_msg_dds__Request__desc},
        {"response", &brelvok_api_msg_dds__Response__desc},
        {"joystick", &brelvok_rk_msg_dds__WirelessController__desc}};
    const auto found = types.find(kind);
    if (found == types.end()) throw misunderstood("unknown kind \"" + kind + '"');
    const dds_topic_descriptor_t& type = *found->second;
    // The writer comes first because the reader's callback captures its handle. Both ends share
    // one type, so the sample can be written on as it was received.
    const dds_entity_t writer = addWriter("mirror/" + kind + "/out", type);
    participant_.createReader("mirror/" + kind + "/in", type,
                              [writer](const void* sample) { dds_write(writer, sample); });
  }

  void serve(const std::string& service) {
    const dds_entity_t writer =
        addWriter("rt/api/" + service + "/response", brelvok_api_msg_dds__Response__desc);
    participant_.createReader("rt/api/" + service + "/request", brelvok_api_msg_dds__Request__desc,
                              [this, service, writer](const void* sample) {
                                const auto& request = *static_cast<const Request*>(sample);
                                const std::optional<Answer> answer = handle(service, request);
                                // A noreply request has been through handle() all the same, so it
                                // is queued for "next" and may be granted a lease. The request's
                                // binary goes back with scripted answers too.
                                if (answer && !request.header.policy.noreply) {
                                  reply(writer, request.header.identity, *answer, request.binary);
                                }
                              });
  }

  std::optional<Answer> handle(const std::string& service, const Request& request) {
    const int64_t api = request.header.identity.api_id;
    const std::lock_guard lock(mutex_);
    if (api != kNoopApi) {
      // Queued before the script is looked up, so that "next" also shows requests to a muted API.
      // Both services notify one condition variable, and the waiter checks its own queue.
      unshown_[service].push_back(describe(request));
      requested_.notify_all();
    }
    if (const auto script = scripted_.find(api); script != scripted_.end()) return script->second;

    switch (api) {
      case kVersionApi:
        return Answer{0, "1.0.0.1"};
      case kNoopApi:
        return Answer{kNotImplemented, ""};
      case kApplyLeaseApi:
        // Ids count up from 1, so the first grant reads {"id":1,"term":100000}. The term is just
        // told to the client: here a lease ends by "revoke" and not by time.
        leases_.insert(++last_lease_);
        return Answer{0, R"({"id":)" + std::to_string(last_lease_) + R"(,"term":100000})"};
      case kRenewLeaseApi:
        return Answer{leases_.count(request.header.lease.id) != 0 ? 0 : kNoSuchLease, ""};
      default:
        return Answer{0, request.parameter};
    }
  }

  static std::string describe(const Request& request) {
    const auto& header = request.header;
    std::string line;
    // The list's type widens these fields to int64_t, and noreply prints as 0 or 1. The parameter
    // goes last because it may hold spaces: request 7 to API 1003 with parameter {} and the rest 0
    // gives "7 1003 0 0 0 0 {}".
    for (const int64_t number : std::initializer_list<int64_t>{
             header.identity.id, header.identity.api_id, header.lease.id, header.policy.priority,
             header.policy.noreply, request.binary._length}) {
      line += std::to_string(number) + ' ';
    }
    return line + request.parameter;
  }

  std::string nextRequest(const std::string& service) {
    // Without this check a misspelt service would wait out kPatience for a request that cannot
    // come.
    if (std::find(std::begin(kServices), std::end(kServices), service) == std::end(kServices)) {
      throw misunderstood("unknown service \"" + service + "\", expected " + kServices[0] + " or " +
                          kServices[1]);
    }
    std::unique_lock lock(mutex_);
    // The reference stays valid while the wait releases the lock, since a std::map does not move
    // its elements when handle() adds another.
    std::deque<std::string>& requests = unshown_[service];
    if (!requested_.wait_for(lock, kPatience, [&] { return !requests.empty(); })) {
      throw std::runtime_error("no request for " + service);
    }
    std::string request = std::move(requests.front());
    requests.pop_front();
    return request;
  }

  // Takes the answer by value because the generated struct wants a non-const char*, which here
  // points into this call's own copy.
  static void reply(dds_entity_t writer, brelvok_api_msg_dds__RequestIdentity_ identity,
                    Answer answer, dds_sequence_octet binary) {
    const Response response{{identity, {answer.code}}, answer.data.data(), binary};
    dds_write(writer, &response);
  }

  std::mutex mutex_;  // Guards the fields down to quit_.
  std::map<int64_t, std::optional<Answer>> scripted_;
  std::map<std::string, std::deque<std::string>> unshown_;
  std::set<int64_t> leases_;
  int64_t last_lease_ = 0;
  std::optional<Controller> held_;
  bool quit_ = false;
  std::condition_variable requested_;
  std::condition_variable quitting_;

  std::map<std::string, dds_entity_t> writers_;  // By topic; for the main thread only.
  BareParticipant participant_;  // After all that its readers use, so that it goes first.
  // Initialised after writers_ and participant_, both of which addWriter uses, so it has to stay
  // below them.
  const dds_entity_t controller_ =
      addWriter(kControllerTopic, brelvok_rk_msg_dds__WirelessController__desc);
  std::thread repeater_;
};

void answerCommands(Peer& peer, dds_domainid_t domain) {
  // Printed once the peer is built, so whoever waits for it finds its writers and readers made.
  // endl flushes, as a program at the other end of a pipe waits for the line.
  std::cout << "ready " << domain << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    try {
      const std::string result = peer.run(Arguments(line));
      std::cout << (result.empty() ? "ok" : "ok ") << result << std::endl;
    } catch (const std::exception& error) {
      std::cout << "error " << error.what() << std::endl;
    }
  }
}

struct Options {
  std::optional<dds_domainid_t> domain;  // Nothing to lease one.
  dds_data_representation_id_t representation = DDS_DATA_REPRESENTATION_XCDR1;
};

// Cyclone's ports for a domain begin at 7400 + 250 * its id; above this one they pass 65535.
constexpr dds_domainid_t kHighestDomain = 232;

// Nothing for --help. Throws for a bad or missing argument.
std::optional<Options> parseArguments(const std::vector<std::string>& arguments) {
  if (std::find(arguments.begin(), arguments.end(), "--help") != arguments.end()) {
    return std::nullopt;
  }
  if (arguments.empty()) throw std::invalid_argument("missing DOMAIN");
  const auto bad = [](const std::string& argument) {
    return std::invalid_argument("bad argument: " + argument);
  };

  Options options;
  if (const std::string& domain = arguments[0]; domain != "lease") {
    const char* const end = domain.data() + domain.size();
    dds_domainid_t id = 0;
    // from_chars takes no blank, sign or 0x here, and the test of stop refuses leftovers, so "-1",
    // " 5" and "5x" fail. "233" parses but is above the limit.
    const auto [stop, error] = std::from_chars(domain.data(), end, id);
    if (error != std::errc() || stop != end || id > kHighestDomain) throw bad(domain);
    options.domain = id;
  }
  if (arguments.size() > 1) {
    const std::string& encoding = arguments[1];
    if (encoding == "xcdr2") {
      options.representation = DDS_DATA_REPRESENTATION_XCDR2;
    } else if (encoding != "xcdr1") {
      throw bad(encoding);
    }
  }
  if (arguments.size() > 2) throw bad(arguments[2]);
  return options;
}

}  // namespace
}  // namespace mervick::test

// Ends with 2 and the usage for bad arguments, with 1 when the peer fails outside a command, and
// with 0 after --help or at the end of input.
int main(int argc, char** argv) {
  namespace test = mervick::test;
  std::optional<test::Options> options;
  try {
    options = test::parseArguments({argv + 1, argv + argc});
  } catch (const std::invalid_argument& error) {
    std::cerr << "mervick_peer: " << error.what() << "\n\n" << test::kUsage;
    return 2;
  }
  if (!options) {
    std::cout << test::kUsage;
    return EXIT_SUCCESS;
  }
  try {
    const dds_domainid_t domain = options->domain ? *options->domain : test::leaseDomain();
    test::Peer peer(domain, options->representation);
    test::answerCommands(peer, domain);
  } catch (const std::exception& error) {
    std::cerr << "mervick_peer: " << error.what() << '\n';
    return 1;
  }
}
