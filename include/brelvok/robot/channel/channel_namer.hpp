// The names of a service's two topics, as each side sees them. Stateless: any thread may call them.
#pragma once

#include <string>

namespace brelvok::robot {

// Derives a service's request and response topics from its name and lets each side choose which
// one it sends on, so that what one side writes the other reads.
class ChannelNamer {
 public:
  virtual ~ChannelNamer() = default;

  virtual std::string GetSendChannelName(const std::string& name) const = 0;
  virtual std::string GetRecvChannelName(const std::string& name) const = 0;

 protected:
  // The name goes in unchecked and unchanged: "sport" gives "rt/api/sport/request". DDS matches
  // topics by exact name, so both sides must pass the same spelling.
  static std::string RequestTopic(const std::string& name) { return "rt/api/" + name + "/request"; }
  static std::string ResponseTopic(const std::string& name) {
    return "rt/api/" + name + "/response";
  }
};

class ClientChannelNamer : public ChannelNamer {
 public:
  std::string GetSendChannelName(const std::string& name) const override {
    return RequestTopic(name);
  }
  std::string GetRecvChannelName(const std::string& name) const override {
    return ResponseTopic(name);
  }
};

// Must stay the mirror image of ClientChannelNamer.
class ServerChannelNamer : public ChannelNamer {
 public:
  std::string GetSendChannelName(const std::string& name) const override {
    return ResponseTopic(name);
  }
  std::string GetRecvChannelName(const std::string& name) const override {
    return RequestTopic(name);
  }
};

}  // namespace brelvok::robot
