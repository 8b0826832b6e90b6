/*
 * Turns job events into terminal output. Progress keeps the count of ended jobs and the list of
 * running ones. With the bar on, each event redraws one line that BarLine lays out from a BarState
 * snapshot; otherwise each ended job prints a line through OutcomeLine. Summary and ExitStatus
 * work apart from that state, on the finished list of outcomes. Nothing here takes a lock, so
 * calls on one Progress must not overlap.
 */
#include "cli/progress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/path_text.h"
#include "cli/scratch.h"

namespace cli {

namespace {

// Names and reasons as they may be printed: control characters escaped (a name
// from a folder may hold any), and no path of a cache folder.
std::string Shown(const std::string& text) { return base::EscapedText(WithoutScratchPaths(text)); }

const char* StatusWord(Outcome::Status status) {
  switch (status) {
    case Outcome::Status::kDone:
      return "done";
    case Outcome::Status::kSkipped:
      return "skipped";
    case Outcome::Status::kFailed:
      return "failed";
    case Outcome::Status::kUpToDate:
      return "up to date";
  }
  return "";
}

// "[ 3/40] done     aurora -> out/aurora_group.png", "[ 4/40] failed   broken: why".
std::string OutcomeLine(size_t done, size_t total, const std::string& name, const Outcome& o) {
  const std::string count = std::to_string(total);
  std::string number = std::to_string(done);
  // Right-aligns the number to the total's width: 3 of 40 gets one blank. The inner min keeps the
  // unsigned subtraction from wrapping if the number is the longer one.
  number.insert(0, count.size() - std::min(count.size(), number.size()), ' ');
  std::string word = StatusWord(o.status);
  // Pads to 8 but never cuts: "up to date" has 10 characters and stays whole.
  word.resize(std::max<size_t>(word.size(), 8), ' ');
  const std::string joint = o.status == Outcome::Status::kDone ? " -> " : ": ";
  return "[" + number + "/" + count + "] " + word + " " + Shown(name) +
         (o.detail.empty() ? "" : joint + Shown(o.detail));
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// The maximum is taken as int, before the cast, so zero or negative columns give 10 and not a huge
// size_t.
size_t LineWidth(int columns) { return static_cast<size_t>(std::max(columns - 1, 10)); }

std::string Clock(double seconds) {
  // Rounding comes before the split into units, so 59.6 gives 1:00 and not 0:60; 3725.4 gives
  // 1:02:05. Negative input counts as 0.
  const long long total = std::llround(std::max(seconds, 0.0));
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  char text[64];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", m, s);
  }
  return text;
}

std::string BarLine(const BarState& state, int columns) {
  const size_t width = LineWidth(columns);
  const std::string count = std::to_string(state.total);
  std::string done = std::to_string(state.done);
  done.insert(0, count.size() - std::min(count.size(), done.size()), ' ');
  std::string tail = "  " + done + "/" + count;
  std::string name = state.current;
  const std::string more = state.others > 0 ? " (+" + std::to_string(state.others) + ")" : "";
  std::string timing;
  // Both must be above zero, since each ends up as a divisor. 12 of 40 jobs in 4 s give "3.0/s"
  // and 28 / 3, shown as 0:09.
  if (state.done > 0 && state.seconds > 0) {
    const double rate = static_cast<double>(state.done) / state.seconds;
    timing = "  " + Fixed(rate, rate < 10 ? 1 : 0) + "/s  " +
             Clock(static_cast<double>(state.total - state.done) / rate) + " left";
  }
  // The bar gets what is left, between 10 and 30 cells; the name gives way first.
  constexpr size_t kMinCells = 10, kMaxCells = 30;
  // The 2 stands for the bar's brackets. Both lambdas capture by reference and so measure the
  // strings as they are when called.
  auto fixed_part = [&] { return tail.size() + timing.size() + 2; };
  auto name_part = [&] { return name.empty() ? size_t{0} : 2 + name.size() + more.size(); };
  if (fixed_part() + name_part() + kMinCells > width && !name.empty()) {
    // The comparison guards the unsigned subtraction and asks for at least one letter plus "...".
    // With 50 columns (width 49), a fixed part of 27 and " (+1)", room is 5 and "aurora" becomes
    // "au...". If there is less room, the name goes entirely, and `more` with it.
    const size_t room = width > fixed_part() + kMinCells + 2 + more.size() + 3
                            ? width - fixed_part() - kMinCells - 2 - more.size()
                            : 0;
    name = room >= 4 ? name.substr(0, room - 3) + "..." : "";
  }
  const size_t used = fixed_part() + (name.empty() ? 0 : 2 + name.size() + more.size());
  const size_t cells = std::clamp<size_t>(width > used ? width - used : 0, kMinCells, kMaxCells);
  // Integer division rounds down, so the bar fills up only when all jobs have ended: 30 cells at
  // 12/40 give 9. A run without jobs shows a full bar.
  const size_t full = state.total == 0 ? cells : cells * state.done / state.total;
  std::string line = "[" + std::string(full, '#') + std::string(cells - full, '.') + "]" + tail;
  if (!name.empty()) line += "  " + name + more;
  line += timing;
  // The minimum of 10 cells can still overflow a narrow terminal; a wrapped line could not be
  // redrawn with '\r'.
  if (line.size() > width) line.resize(width);
  return line;
}

std::string Summary(const std::vector<std::string>& names, const std::vector<Outcome>& outcomes,
                    double seconds, const std::string& noun) {
  // Indexed by the numeric value of Status; the text below reads 0 as done, 1 as skipped, 2 as
  // failed and 3 as up to date, so the enumerators must keep that order.
  size_t counts[4] = {0, 0, 0, 0};
  for (const Outcome& o : outcomes) ++counts[static_cast<int>(o.status)];
  const std::string up_to_date =
      counts[3] > 0 ? std::to_string(counts[3]) + " up to date, " : std::string();
  std::string text = std::to_string(counts[0]) + " done, " + up_to_date +
                     std::to_string(counts[1]) + " skipped, " + std::to_string(counts[2]) +
                     " failed (" +
                     std::to_string(outcomes.size()) + " " + noun + " in " + Fixed(seconds, 1) +
                     " s";
  if (seconds > 0 && !outcomes.empty()) {
    text += ", " + Fixed(static_cast<double>(outcomes.size()) / seconds, 2) + " " + noun + "/s";
  }
  text += ")\n";
  for (Outcome::Status status : {Outcome::Status::kSkipped, Outcome::Status::kFailed}) {
    if (counts[static_cast<int>(status)] == 0) continue;
    text += std::string(StatusWord(status)) + ":\n";
    // One pass per status keeps job order within each group. names[i] belongs to outcomes[i], so
    // `names` must be at least as long.
    for (size_t i = 0; i < outcomes.size(); ++i) {
      if (outcomes[i].status == status) {
        text += "  " + Shown(names[i]) + ": " + Shown(outcomes[i].detail) + "\n";
      }
    }
  }
  return text;
}

int ExitStatus(const std::vector<Outcome>& outcomes) {
  return std::any_of(outcomes.begin(), outcomes.end(),
                     [](const Outcome& o) { return o.status == Outcome::Status::kFailed; })
             ? 1
             : 0;
}

double Progress::SteadySeconds() {
  // A steady clock does not jump when the system time is changed. Its epoch is arbitrary, so only
  // differences mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Progress::Progress(std::ostream& out, std::vector<std::string> names, bool bar, int columns,
                   Timer timer)
    : out_(out),
      names_(std::move(names)),
      bar_(bar),
      columns_(columns),
      timer_(std::move(timer)),
      start_(timer_()) {
  if (bar_) Draw();
}

void Progress::Started(size_t job) {
  running_.push_back(job);
  if (bar_) Draw();
}

void Progress::Finished(size_t job, const Outcome& outcome) {
  // Removes by value, because jobs may end in another order than they started.
  std::erase(running_, job);
  ++done_;
  // On a terminal the bar stands for the jobs done; what went wrong gets its line.
  if (!bar_ || outcome.status != Outcome::Status::kDone) {
    // The bar is blanked first so the outcome line starts at column 0 with no remains behind it;
    // Draw then puts the bar on the next line.
    ClearBar();
    out_ << OutcomeLine(done_, names_.size(), names_.at(job), outcome) << '\n';
  }
  if (bar_) {
    Draw();
  } else {
    out_.flush();
  }
}

void Progress::End() {
  ClearBar();
  out_.flush();
}

void Progress::Draw() {
  BarState state{done_, names_.size(), "", 0, Elapsed()};
  if (!running_.empty()) {
    // Escaped here because BarLine copies the name as it stands, and a control character would
    // upset the redrawn line.
    state.current = Shown(names_.at(running_.back()));
    state.others = running_.size() - 1;
  }
  // Padded with blanks over the previous line: no terminal control sequences, so a
  // plain console shows it as well.
  std::string line = BarLine(state, columns_);
  line.resize(Width(), ' ');
  out_ << '\r' << line << std::flush;
  drawn_ = true;
}

size_t Progress::Width() const { return LineWidth(columns_); }

void Progress::ClearBar() {
  if (!drawn_) return;
  out_ << '\r' << std::string(Width(), ' ') << '\r';
  drawn_ = false;
}

}  // namespace cli
