// The values of a configuration's [[exec]] programs: each runs on a thread of its own at its
// interval, with no shell and a time limit, and its first line of output becomes the value
// `exec.NAME` (a number when the whole line is one, else a text). A program that fails, runs
// past its time or prints nothing gives nothing, and the frames never wait for one.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "show/config.h"

namespace show {

class ExecValues {
 public:
  // `log` receives one sentence when a program starts failing and one when it works again.
  ExecValues(const std::vector<ExecSource>& sources, std::function<void(const std::string&)> log);
  ~ExecValues();
  ExecValues(const ExecValues&) = delete;
  ExecValues& operator=(const ExecValues&) = delete;

  // Waits until every program has run once (each at most its time limit), so that the first
  // frame has their values.
  void WaitForFirstRuns();
  // Adds the latest value of each program to `values`.
  void AddTo(Values& values) const;

 private:
  void Run(std::size_t index);

  std::vector<ExecSource> sources_;
  std::function<void(const std::string&)> log_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<Value> values_;
  std::vector<bool> ranOnce_;
  std::vector<std::thread> threads_;
};

// The value a program's first line of output gives.
Value ValueOfLine(const std::string& line);

}  // namespace show
