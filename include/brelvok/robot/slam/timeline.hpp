// The one record of stops, takeovers and pauses. Nothing is told to end or to hold: a route, a
// patrol or a slice operation remembers the moment at which it began and asks what has come since,
// so no later start can hide a stop from it.
//
// It has no lock; OperateControl guards its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace brelvok::robot::slam {

// Each ends all that those before it end.
enum class Stop {
  kNewRun,    // Ends the running route and the slice operations.
  kRoutes,    // Also the routes that have not started yet. A reload is one.
  kCommand,   // Also the patrols. The stop commands and a new patrol are.
  kTakeover,  // The same, under the operator's code.
};

class Timeline {
 public:
  using Moment = uint64_t;

  Moment now() const { return clock_; }

  // Each of these three is a moment of its own.
  Moment next() { return ++clock_; }
  Moment stop(Stop kind) { return stoppedAt_[static_cast<size_t>(kind)] = next(); }
  Moment pause() { return pausedAt_ = next(); }

  void resume() {
    if (pausedSince(0)) resumedAt_ = next();
  }

  // The last stop after `moment` of the kind `weakest` or of a stronger one, which ends as much.
  std::optional<Stop> lastStopSince(Moment moment, Stop weakest) const {
    std::optional<Stop> last;
    for (auto kind = static_cast<size_t>(weakest); kind < stoppedAt_.size(); ++kind) {
      if (stoppedAt_[kind] <= moment) continue;
      moment = stoppedAt_[kind];
      last = static_cast<Stop>(kind);
    }
    return last;
  }

  // Whether a stop of just this kind came after `moment`. Stronger ones do not count.
  bool stopOfKindSince(Moment moment, Stop kind) const {
    return stoppedAt_[static_cast<size_t>(kind)] > moment;
  }

  // A pause came after `moment`, and no resume after that.
  bool pausedSince(Moment moment) const { return pausedAt_ > moment && pausedAt_ > resumedAt_; }
  bool resumedSince(Moment moment) const { return resumedAt_ > moment; }

 private:
  Moment clock_ = 0;
  std::array<Moment, static_cast<size_t>(Stop::kTakeover) + 1> stoppedAt_{};
  Moment pausedAt_ = 0;
  Moment resumedAt_ = 0;
};

}  // namespace brelvok::robot::slam
