// Runs the fuzz target over saved inputs without libFuzzer, so that every
// build (the sanitizer build too) replays the regressions and the seeds.
// Usage: carrier_fuzz_replay FILE|DIRECTORY...
// An input that runs longer than kSecondsPerInput counts as a hang and
// fails the replay, as the fuzzer's time-out would.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr unsigned kSecondsPerInput = 10;
const char* currentInput = "";

void onAlarm(int) {
  const char prefix[] = "carrier_fuzz_replay: hang: longer than 10 s: ";
  (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
  (void)!::write(STDERR_FILENO, currentInput, strlen(currentInput));
  (void)!::write(STDERR_FILENO, "\n", 1);
  ::_exit(1);
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The regular files of a directory, in name order, skipping dot files.
std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::string path = directory + "/" + entry->d_name;
      if (!isDirectory(path)) files.push_back(path);
    }
    ::closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  // Paths are read before the target moves into its scratch directory.
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    if (!path.empty() && path[0] != '/') {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    if (isDirectory(path)) {
      std::vector<std::string> files = filesIn(path);
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else {
      inputs.push_back(path);
    }
  }
  std::vector<std::vector<uint8_t>> contents;
  for (const std::string& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "carrier_fuzz_replay: cannot read %s\n", path.c_str());
      return 2;
    }
    contents.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  LLVMFuzzerInitialize(&argc, &argv);
  ::signal(SIGALRM, onAlarm);
  double slowest = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::fprintf(stderr, "replay %s\n", inputs[i].c_str());
    currentInput = inputs[i].c_str();
    auto started = std::chrono::steady_clock::now();
    ::alarm(kSecondsPerInput);
    LLVMFuzzerTestOneInput(contents[i].data(), contents[i].size());
    ::alarm(0);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    slowest = std::max(slowest, ms);
    std::fprintf(stderr, "  %.1f ms\n", ms);
  }
  std::printf("replayed %zu inputs, the slowest in %.1f ms\n", inputs.size(), slowest);
  return 0;
}
