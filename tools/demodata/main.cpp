// qkvtbom-demo-data DIR [--headers N]
// Writes the demo databases (RNQSYS, A01, Vostra) into DIR; with --headers N
// company A01 gets N generated headers instead, for benchmarks.
#include "DemoData.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: qkvtbom-demo-data DIR [--headers N]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string dir;
    long long headers = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headers") == 0 && i + 1 < argc) {
            char *end = nullptr;
            headers = std::strtoll(argv[++i], &end, 10);
            if (!end || *end || headers <= 0)
                return usage();
        } else if (argv[i][0] == '-' || !dir.empty()) {
            return usage();
        } else {
            dir = argv[i];
        }
    }
    if (dir.empty())
        return usage();

    try {
        const auto start = std::chrono::steady_clock::now();
        const demo::WriteSummary s = demo::writeDemoData(dir, headers);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: RNQSYS, A01 (%lld headers, %lld items, %lld lines), Vostra in %.1f s\n", dir.c_str(),
                    static_cast<long long>(s.headers), static_cast<long long>(s.items),
                    static_cast<long long>(s.lines), seconds);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-demo-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
