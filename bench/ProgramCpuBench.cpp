// The program run headless for a number of frames, as a player's machine would see it:
// the CPU time of the whole process against its main thread's, and the split by thread
// (the main thread, the work queue's workers, the rest). The program is the taddo next to
// this one, or the one TORVA_BENCH_TADDO names (to set two builds side by side); the data
// folder is the program's own. Each thread's time is sampled from /proc while it runs (a
// thread's own counter in nanoseconds); the process total is the kernel's at its exit.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ProgramPath() {
  if (const char* named = std::getenv("TORVA_BENCH_TADDO"); named != nullptr && *named != '\0') return named;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("taddo") : (self.parent_path() / "taddo").string();
}

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    char buffer[256];
    const std::size_t read = std::fread(buffer, 1, sizeof(buffer), file);
    text.assign(buffer, read);
    std::fclose(file);
  }
  return text;
}

struct ThreadTime {
  std::string name;
  double seconds = 0.0;
};

// Every thread's time so far; a thread that has ended keeps its last sample.
void SampleThreads(pid_t pid, std::map<pid_t, ThreadTime>& threads) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const pid_t tid = static_cast<pid_t>(std::atol(entry->d_name));
    if (tid <= 0) continue;
    const std::string base = tasks + "/" + entry->d_name;
    const std::string stat = ReadSmallFile(base + "/schedstat");
    if (stat.empty()) continue;
    ThreadTime& time = threads[tid];
    const double seconds = std::strtod(stat.c_str(), nullptr) * 1e-9;
    if (seconds > time.seconds) time.seconds = seconds;
    // Read again each time: a thread names itself after it starts.
    std::string name = ReadSmallFile(base + "/comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    if (!name.empty()) time.name = name;
  }
  closedir(dir);
}

struct RunCpu {
  bool ran = false;
  double wall = 0.0;
  double process = 0.0;
  double main = 0.0;
  double workers = 0.0;
  double others = 0.0;
};

RunCpu RunProgram(const std::string& program, int frames) {
  RunCpu out;
  const std::string framesArgument = "-frames=" + std::to_string(frames);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return out;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execl(program.c_str(), program.c_str(), "--headless", framesArgument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::map<pid_t, ThreadTime> threads;
  int status = 0;
  rusage usage{};
  for (;;) {
    // The main thread's last moments before the exit go unseen: at most one interval.
    SampleThreads(pid, threads);
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return out;
  out.ran = true;
  out.process = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  for (const auto& [tid, time] : threads) {
    if (tid == pid) {
      out.main = time.seconds;
    } else if (time.name.rfind("WorkItem", 0) == 0) {
      out.workers += time.seconds;
    } else {
      out.others += time.seconds;
    }
  }
  return out;
}

// The argument is the frame count. Counters are seconds of CPU over the run (the medians
// of the repetitions are the figures to read) and the process against its main thread.
void BM_HeadlessProgramCpu(benchmark::State& state) {
  const std::string program = ProgramPath();
  RunCpu total;
  int runs = 0;
  for (auto _ : state) {
    const RunCpu run = RunProgram(program, static_cast<int>(state.range(0)));
    if (!run.ran) {
      state.SkipWithError(("the program did not run to its end: " + program).c_str());
      return;
    }
    total.wall += run.wall;
    total.process += run.process;
    total.main += run.main;
    total.workers += run.workers;
    total.others += run.others;
    ++runs;
  }
  if (runs == 0) return;
  const double n = runs;
  state.counters["wall_s"] = total.wall / n;
  state.counters["process_cpu_s"] = total.process / n;
  state.counters["main_cpu_s"] = total.main / n;
  state.counters["workers_cpu_s"] = total.workers / n;
  state.counters["others_cpu_s"] = total.others / n;
  state.counters["process_vs_main"] = total.main > 0.0 ? total.process / total.main : 0.0;
}
BENCHMARK(BM_HeadlessProgramCpu)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
