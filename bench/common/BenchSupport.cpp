#include "BenchSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuOf(const rusage &u)
{
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

} // namespace

double selfCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuOf(u);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

double medianCpu(const std::vector<Sample> &samples)
{
    std::vector<double> v;
    for (const Sample &s : samples)
        v.push_back(s.cpu);
    return median(v);
}

double medianWall(const std::vector<Sample> &samples)
{
    std::vector<double> v;
    for (const Sample &s : samples)
        v.push_back(s.wall);
    return median(v);
}

Sample runProcess(const std::vector<std::string> &args, const std::string &stdinPath, const std::string &stdoutPath,
                  const std::vector<std::string> &extraEnv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        env.push_back(*e);
    for (const std::string &e : extraEnv)
        env.push_back(const_cast<char *>(e.c_str()));
    env.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    Sample s;
    s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.cpu = cpuOf(usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
    return s;
}

void writeFile(const std::string &path, const std::string &text)
{
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    std::fputs(text.c_str(), f);
    if (std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

long long countLines(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    long long n = 0;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        n += std::count(buffer, buffer + in.gcount(), '\n');
        if (!in)
            break;
    }
    return n;
}

ShellStatement::ShellStatement(std::string program, std::string database, std::string pragmas, std::string statement,
                               std::string workPath, std::string setup, bool twice)
    : m_program(std::move(program)), m_database(std::move(database)), m_pragmas(std::move(pragmas)),
      m_statement(std::move(statement)), m_work(std::move(workPath)), m_setup(std::move(setup)), m_twice(twice)
{
    writeFile(m_work + ".timed.sql", script("/dev/null", true));
    writeFile(m_work + ".count.sql", script(m_work + ".rows", false));
}

ShellStatement::~ShellStatement()
{
    for (const char *suffix : {".timed.sql", ".count.sql", ".rows", ".out"})
        std::remove((m_work + suffix).c_str());
}

std::string ShellStatement::script(const std::string &output, bool timed) const
{
    std::string s = ".output /dev/null\n" + m_setup + m_pragmas + "\n";
    if (timed && m_twice)
        s += m_statement + "\n";
    s += ".output " + output + "\n";
    if (timed)
        s += ".timer on\n";
    return s + m_statement + "\n";
}

Sample ShellStatement::run() const
{
    const std::string out = m_work + ".out";
    runProcess({m_program, "-batch", m_database}, m_work + ".timed.sql", out);
    // Run Time: real 0.123 user 0.110000 sys 0.010000
    const std::string text = readFile(out);
    const std::size_t at = text.rfind("Run Time: real ");
    double real = 0, user = 0, sys = 0;
    if (at == std::string::npos
        || std::sscanf(text.c_str() + at, "Run Time: real %lf user %lf sys %lf", &real, &user, &sys) != 3)
        throw std::runtime_error(m_program + " printed no timing");
    return {user + sys, real};
}

Sample ShellStatement::runWhole() const
{
    return runProcess({m_program, "-batch", m_database}, m_work + ".timed.sql");
}

long long ShellStatement::rowCount() const
{
    runProcess({m_program, "-batch", m_database}, m_work + ".count.sql");
    return countLines(m_work + ".rows");
}

long long anonymousBytes()
{
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Anonymous:", 0) == 0)
            return std::strtoll(line.c_str() + 10, nullptr, 10) * 1024;
    return -1;
}

std::vector<std::vector<Sample>> interleave(int runs, const std::vector<std::function<Sample()>> &sides,
                                            const std::function<void(int, const std::vector<Sample> &)> &show)
{
    const std::size_t n = sides.size();
    std::vector<std::vector<Sample>> samples(n);
    for (int r = 0; r < runs; ++r) {
        std::vector<Sample> round(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t side = (std::size_t(r) + k) % n;
            round[side] = sides[side]();
        }
        for (std::size_t i = 0; i < n; ++i)
            samples[i].push_back(round[i]);
        if (show)
            show(r + 1, round);
    }
    return samples;
}

bool missed(double figure, double goal)
{
    return !(figure <= goal);
}

namespace {

// The line of printRatio (byWall false) and printWallRatio (true): the
// clock the goal holds leads, its ratio is the figure, the other stands
// beside it.
double printRatioLine(const char *what, const std::vector<Sample> &ours, const std::vector<Sample> &peer, double goal,
                      bool byWall)
{
    const char *lead = byWall ? "wall" : "cpu", *other = byWall ? "cpu" : "wall";
    double (*const leadOf)(const std::vector<Sample> &) = byWall ? medianWall : medianCpu;
    double (*const otherOf)(const std::vector<Sample> &) = byWall ? medianCpu : medianWall;
    const double pl = leadOf(peer), po = otherOf(peer);
    const double ratio = pl > 0 ? leadOf(ours) / pl : 0;
    const double otherRatio = po > 0 ? otherOf(ours) / po : 0;
    std::printf("%-46s ours %s %8.1f ms %s %8.1f ms | peer %s %8.1f ms %s %8.1f ms | %s ratio %.2f ", what, lead,
                leadOf(ours) * 1e3, other, otherOf(ours) * 1e3, lead, pl * 1e3, other, po * 1e3, lead, ratio);
    if (goal <= 0)
        std::printf("(for reference; %s %.2f)\n", other, otherRatio);
    else
        std::printf("(goal <= %.2f; %s %.2f)%s\n", goal, other, otherRatio, missed(ratio, goal) ? "   missed" : "");
    return ratio;
}

} // namespace

double printRatio(const char *what, const std::vector<Sample> &ours, const std::vector<Sample> &peer, double goal)
{
    return printRatioLine(what, ours, peer, goal, false);
}

double printWallRatio(const char *what, const std::vector<Sample> &ours, const std::vector<Sample> &peer, double goal)
{
    return printRatioLine(what, ours, peer, goal, true);
}

void printGoal(const char *what, double figure, double goal, const char *unit)
{
    std::printf("%-46s %.2f%s (goal <= %.2f%s)%s\n", what, figure, unit, goal, unit,
                missed(figure, goal) ? "   missed" : "");
}

} // namespace bench
