#pragma once

// What every benchmark needs: CPU and wall time of a piece of work in this
// process or of a whole program, the sqlite3 shell's own timing of one
// statement, interleaved runs, medians, and the line that holds a figure
// against its goal.

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Sample {
    double cpu = 0;  // seconds, user + system
    double wall = 0; // seconds
};

double selfCpu();
double median(std::vector<double> values);
double medianCpu(const std::vector<Sample> &samples);
double medianWall(const std::vector<Sample> &samples);

// Times fn() in this process: getrusage CPU and the monotonic clock, the
// clocks the sqlite3 shell's .timer reads.
template <class F>
Sample timeIt(F &&fn);

// A whole program: stdin from a file, stdout to a file (/dev/null by
// default), the environment with extraEnv's NAME=value entries after it,
// CPU time from wait4 and wall time from spawn to exit. Throws
// std::runtime_error when it cannot start or fails.
Sample runProcess(const std::vector<std::string> &argv, const std::string &stdinPath = "/dev/null",
                  const std::string &stdoutPath = "/dev/null", const std::vector<std::string> &extraEnv = {});

void writeFile(const std::string &path, const std::string &text); // throws on failure
std::string readFile(const std::string &path);                    // empty when missing
long long countLines(const std::string &path);

// The sqlite3 shell timing one statement from inside, as a benchmark times
// its own side in its process: the script sets the pragmas with output
// off, then runs the statement under .timer with its rows sent to
// /dev/null (with `twice`, two times, the second timed: warm in its
// process, as a program's statement on a connection already open).
// rowCount() runs it once more with the rows into a file and counts them.
class ShellStatement {
public:
    ShellStatement(std::string program, std::string database, std::string pragmas, std::string statement,
                   std::string workPath, std::string setup = {}, bool twice = false);
    ~ShellStatement();
    ShellStatement(const ShellStatement &) = delete;
    ShellStatement &operator=(const ShellStatement &) = delete;

    Sample run() const;          // the shell's "Run Time" of the statement
    Sample runWhole() const;     // the shell as a whole process
    long long rowCount() const;  // rows the statement printed

private:
    std::string script(const std::string &output, bool timed) const;

    std::string m_program, m_database, m_pragmas, m_statement, m_work, m_setup;
    bool m_twice = false;
};

// Anonymous memory of this process (heap and anonymous maps, not file
// pages), from /proc/self/smaps_rollup; -1 when it cannot be read.
long long anonymousBytes();

// Runs each side `runs` times, pair by pair (or three or four at a time),
// the side that starts turning each round; show(round, samples) prints a
// round. Returns the samples by side.
std::vector<std::vector<Sample>> interleave(int runs, const std::vector<std::function<Sample()>> &sides,
                                            const std::function<void(int, const std::vector<Sample> &)> &show = {});

// "what  ours … | peer … | ratio 1.07 (goal ≤ 1.10)" and "missed" after it
// when the CPU ratio is over the goal; a goal of 0 marks a figure shown for
// reference. Returns the CPU ratio.
double printRatio(const char *what, const std::vector<Sample> &ours, const std::vector<Sample> &peer, double goal);
// The same held to the goal by wall time, for what a user waits for with
// the processor partly idle (a start-up's round trips to the display); a
// goal of 0 marks a figure shown for reference.
double printWallRatio(const char *what, const std::vector<Sample> &ours, const std::vector<Sample> &peer, double goal);
// One figure against its goal (at most `goal`), "missed" when over.
void printGoal(const char *what, double figure, double goal, const char *unit = "");
bool missed(double figure, double goal);

} // namespace bench

#include <chrono>

template <class F>
bench::Sample bench::timeIt(F &&fn)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = selfCpu();
    fn();
    Sample s;
    s.cpu = selfCpu() - cpu0;
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return s;
}
