/*
 * Talks to the child process one line at a time: each command line written is followed by reading
 * one answer line, which keeps commands and answers in step.
 */
#include "support/peer.hpp"

#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "support/dds.hpp"

namespace mervick::test {

Peer::Peer(Encoding encoding)
    : process_({MERVICK_PEER, std::to_string(leasedDomain()),
                encoding == Encoding::kXcdr2 ? "xcdr2" : "xcdr1"}) {
  // An exit before the greeting gives no line, and an empty optional differs from any string, so
  // that throws as well.
  if (process_.readLine() != "ready " + std::to_string(leasedDomain()))
    throw std::runtime_error("mervick_peer did not start");
}

Peer::~Peer() {
  try {
    process_.wait();
  } catch (const std::exception& error) {
    std::cerr << "mervick_peer did not exit: " << error.what() << '\n';
  }
}

std::string Peer::run(const std::string& command) {
  process_.write(command + '\n');
  const std::string answer = process_.readLine().value_or("it has exited");
  if (answer == "ok") return "";
  if (answer.rfind("ok ", 0) == 0) return answer.substr(3);
  throw std::runtime_error("mervick_peer, \"" + command + "\": " + answer);
}

void Peer::waitForReader(const std::string& topic) {
  run("wait " + topic);
  waitUntilMatched(topic);
}

int64_t Peer::write(const std::string& command, const Joystick& sample) {
  std::ostringstream line;
  // max_digits10 is 9 for float, enough for the text to give back the same value.
  line << std::setprecision(std::numeric_limits<float>::max_digits10) << command << ' ' << sample.lx
       << ' ' << sample.ly << ' ' << sample.rx << ' ' << sample.ry << ' ' << sample.keys;
  return std::stoll(run(line.str()));
}

Peer::Request Peer::nextRequest(const std::string& service) {
  std::istringstream words(run("next " + service));
  Request request;
  words >> request.id >> request.api >> request.lease >> request.priority >> request.noreply >>
      request.binarySize;
  // The parameter is the rest of the line, inner blanks included. std::ws drops the blank before
  // it, and with nothing left the parameter stays empty.
  std::getline(words >> std::ws, request.parameter);
  return request;
}

}  // namespace mervick::test
