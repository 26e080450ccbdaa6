// Loading configuration files grows linearly with their size (and depth).
//
//   cmake -S . -B build-bench -DQB_BENCH=ON -DQB_TESTS=OFF
//   cmake --build build-bench --target bench_configfile
//   build-bench/bench_configfile
//
// BM_LoadFile reads and parses generated files of 1, 2, 4 and 8 MB from disk;
// time per byte should stay flat. BM_LoadNested does the same for a chain of
// nested sections, 125,000 and 1,000,000 deep.
#include "configfile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Sections much like the game's bindings, with comments, strings, numbers
// and a nested section each, repeated up to `bytes`.
std::string generate(size_t bytes) {
  std::string text = "; generated configuration\n";
  for (size_t i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    text += "section_" + n + " {                 ; block " + n + "\n";
    text += "   method = KEY keycode = " + std::to_string(i % 320) + "\n";
    text += "   name = \"a quoted value number " + n + "\"\n";
    text += "   inner { axis = 1 dir = -1 threshold = 8000 } ; nested\n";
    text += "}\n";
  }
  return text;
}

std::string nested(size_t depth) {
  std::string text;
  text.reserve(depth * 3 + 8);
  for (size_t i = 0; i < depth; ++i) text += "s{";
  text += "v=1";
  text.append(depth, '}');
  return text;
}

// One file per generated text, removed at exit.
class Files {
 public:
  ~Files() {
    for (const auto& [key, path] : paths_) std::remove(path.c_str());
  }
  const std::string& get(const std::string& key, const std::string& text) {
    auto found = paths_.find(key);
    if (found != paths_.end()) return found->second;
    char name[] = "/tmp/qb-bench-config-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    std::ofstream(name, std::ios::binary) << text;
    return paths_[key] = name;
  }

 private:
  std::map<std::string, std::string> paths_;
};

Files files;

void loadOnce(benchmark::State& state, const std::string& path) {
  ConfigFile file(path, size_t{64} << 20);  // above the game's cap: these files are large on purpose
  if (!file.load()) state.SkipWithError("the generated file did not parse");
  benchmark::DoNotOptimize(file.root.children.data());
}

void BM_LoadFile(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  const std::string text = generate(bytes);
  const std::string& path = files.get("file" + std::to_string(bytes), text);
  for (auto _ : state) loadOnce(state, path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
}
BENCHMARK(BM_LoadFile)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_LoadNested(benchmark::State& state) {
  const size_t depth = static_cast<size_t>(state.range(0));
  const std::string text = nested(depth);
  const std::string& path = files.get("nested" + std::to_string(depth), text);
  for (auto _ : state) loadOnce(state, path);
  state.SetComplexityN(static_cast<int64_t>(depth));
}
BENCHMARK(BM_LoadNested)->Arg(125000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Writing back what was read, for the same files.
void BM_WriteFile(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  ConfigFile file("unused");
  if (!file.loadText(generate(bytes))) state.SkipWithError("the generated text did not parse");
  size_t written = 0;
  for (auto _ : state) {
    const std::string out = file.toText();
    written = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
  state.SetComplexityN(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteFile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
