#pragma once

namespace v {

// Something the application runs once per frame, or, with an interval above
// 0, at most once per interval. Both times are in milliseconds of the
// framework clock; the application sets the last-run time before it calls
// Update.
class Updateable {
public:
  Updateable() = default;
  Updateable(const Updateable &) = delete;
  Updateable &operator=(const Updateable &) = delete;
  virtual ~Updateable();

  virtual void Update() = 0;

  double GetLastRun() const { return lastRun_; }
  void SetLastRun(double milliseconds) { lastRun_ = milliseconds; }
  double GetInterval() const { return interval_; }
  void SetInterval(double milliseconds) { interval_ = milliseconds; }

private:
  double lastRun_ = 0.0;
  double interval_ = 0.0;
};

} // namespace v
