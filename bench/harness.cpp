// Times whole processes: fork, execvp, wait4.
// Usage: carrier_bench_harness RUNS WARMUP -- COMMAND [ARG...]
// Runs COMMAND WARMUP times without counting, then RUNS times, with standard
// input, output and error on /dev/null. Prints one line:
//   MEDIAN_S MIN_S MAX_S MEDIAN_PEAK_MIB FAILURES
// wall seconds of the whole process, and the child's own peak resident set
// (ru_maxrss). A run fails when the child does not exit with status 0.
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Run {
  double wallSeconds = 0;
  double peakMiB = 0;
  bool ok = false;
};

Run runOnce(char** command) {
  Run run;
  double start = now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      std::exit(1);
    }
  }
  run.wallSeconds = now() - start;
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: %s RUNS WARMUP -- COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  int runs = std::max(1, std::atoi(argv[1]));
  int warmup = std::max(0, std::atoi(argv[2]));
  char** command = argv + 4;
  int failures = 0;
  for (int i = 0; i < warmup; ++i)
    if (!runOnce(command).ok) ++failures;
  std::vector<double> walls;
  std::vector<double> peaks;
  for (int i = 0; i < runs; ++i) {
    Run run = runOnce(command);
    if (!run.ok) ++failures;
    walls.push_back(run.wallSeconds);
    peaks.push_back(run.peakMiB);
  }
  std::printf("%.6f %.6f %.6f %.1f %d\n", median(walls),
              *std::min_element(walls.begin(), walls.end()),
              *std::max_element(walls.begin(), walls.end()), median(peaks), failures);
  return 0;
}
