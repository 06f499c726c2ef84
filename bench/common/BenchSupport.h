#pragma once

// What every benchmark needs: CPU and wall time of a piece of work in this
// process or of a peer program, and medians over interleaved runs.

#include <string>
#include <vector>

namespace bench {

struct Sample {
    double cpu = 0;  // seconds, user + system
    double wall = 0; // seconds
};

double selfCpu();
double median(std::vector<double> values);

// Times fn() in this process.
template <class F>
Sample timeIt(F &&fn);

// A peer program run with stdin from a file and stdout to /dev/null; its CPU
// time comes from wait4. Throws std::runtime_error when it cannot start or fails.
Sample runPeer(const std::vector<std::string> &argv, const std::string &stdinPath);

// Writes text to a file (the peer's script). Throws on failure.
void writeFile(const std::string &path, const std::string &text);

// "ours / peer" as printed by every benchmark, with the budget it is held to.
void printRatio(const char *what, const std::vector<Sample> &ours, const std::vector<Sample> &peer,
                double budget);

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
