// Save archive write and read against plain zlib on the same entries: the
// archive should cost little beyond compress/uncompress themselves.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/SaveArchive.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"

namespace {

struct ZoneEntry {
  std::string name;
  std::string text;
};

// Zone states shaped like the game's: many small object sections.
const std::vector<ZoneEntry>& Entries() {
  static const std::vector<ZoneEntry> entries = [] {
    std::vector<ZoneEntry> out;
    uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    for (int zone = 0; zone < 64; ++zone) {
      ZoneEntry entry;
      entry.name = FormatString("level%02d_zone%02d.tdf", zone / 4, zone % 4);
      entry.text = "[Objects]\n{\n";
      for (int object = 0; object < 60; ++object) {
        entry.text += FormatString(
            "\t[crate%03d]\n\t{\n\t\tClass = Crate;\n\t\tPos = %.3f %.3f %.3f;\n"
            "\t\tAlive = %u;\n\t\tHealth = %u;\n\t}\n",
            object, (next() % 100000) / 100.0, (next() % 1000) / 100.0,
            (next() % 100000) / 100.0, next() % 2, next() % 100);
      }
      entry.text += "}\n[Regions]\n{\n\tentered = 1;\n}\n[Locators]\n{\n\tl1 = 0;\n}\n";
      out.push_back(std::move(entry));
    }
    return out;
  }();
  return entries;
}

// A fresh process gives each freed deflate state (about 270 KB) back to the
// kernel and faults it in again on the next call, which swamps what is being
// compared. Freeing one large mapped block raises glibc's trim threshold, as
// it long since has in a running game.
void WarmHeap() {
  void* block = std::malloc(8 << 20);
  benchmark::DoNotOptimize(block);
  std::free(block);
}

int64_t TotalTextBytes() {
  int64_t total = 0;
  for (const ZoneEntry& entry : Entries()) {
    total += int64_t(entry.text.size());
  }
  return total;
}

std::vector<uint8_t> ArchiveImage() {
  SaveArchive archive;
  for (const ZoneEntry& entry : Entries()) {
    archive.StoreText(entry.name, entry.text);
  }
  std::vector<uint8_t> image;
  archive.SaveToMemory(image);
  return image;
}

void SaveArchiveWrite(benchmark::State& state) {
  WarmHeap();
  for (auto _ : state) {
    SaveArchive archive;
    for (const ZoneEntry& entry : Entries()) {
      archive.StoreText(entry.name, entry.text);
    }
    std::vector<uint8_t> image;
    archive.SaveToMemory(image);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetBytesProcessed(state.iterations() * TotalTextBytes());
}
BENCHMARK(SaveArchiveWrite)->Unit(benchmark::kMillisecond);

void ZlibCompress(benchmark::State& state) {
  WarmHeap();
  for (auto _ : state) {
    for (const ZoneEntry& entry : Entries()) {
      const uLong size = uLong(entry.text.size()) + 1;
      std::vector<uint8_t> out(compressBound(size));
      uLongf written = uLongf(out.size());
      compress(out.data(), &written, reinterpret_cast<const Bytef*>(entry.text.c_str()), size);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalTextBytes());
}
BENCHMARK(ZlibCompress)->Unit(benchmark::kMillisecond);

void SaveArchiveRead(benchmark::State& state) {
  const std::vector<uint8_t> image = ArchiveImage();
  WarmHeap();
  for (auto _ : state) {
    SaveArchive archive;
    archive.LoadFromMemory(image.data(), image.size());
    for (const ZoneEntry& entry : Entries()) {
      TextData data;
      benchmark::DoNotOptimize(archive.ReadTextData(entry.name, data));
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalTextBytes());
}
BENCHMARK(SaveArchiveRead)->Unit(benchmark::kMillisecond);

std::vector<std::vector<uint8_t>> Streams() {
  std::vector<std::vector<uint8_t>> streams;
  for (const ZoneEntry& entry : Entries()) {
    const uLong size = uLong(entry.text.size()) + 1;
    std::vector<uint8_t> out(compressBound(size));
    uLongf written = uLongf(out.size());
    compress(out.data(), &written, reinterpret_cast<const Bytef*>(entry.text.c_str()), size);
    out.resize(written);
    streams.push_back(std::move(out));
  }
  return streams;
}

// The same inflation and parse, straight from zlib streams.
void ZlibUncompressAndParse(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> streams = Streams();
  WarmHeap();
  for (auto _ : state) {
    for (size_t i = 0; i < streams.size(); ++i) {
      std::vector<char> text(Entries()[i].text.size() + 1);
      uLongf size = uLongf(text.size());
      uncompress(reinterpret_cast<Bytef*>(text.data()), &size, streams[i].data(),
                 uLong(streams[i].size()));
      TextData data;
      benchmark::DoNotOptimize(data.ParseBlock(std::string_view(text.data(), size),
                                               Entries()[i].name));
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalTextBytes());
}
BENCHMARK(ZlibUncompressAndParse)->Unit(benchmark::kMillisecond);

// Inflation alone, to show what share of a read the parse takes.
void ZlibUncompress(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> streams = Streams();
  WarmHeap();
  for (auto _ : state) {
    for (size_t i = 0; i < streams.size(); ++i) {
      std::vector<char> text(Entries()[i].text.size() + 1);
      uLongf size = uLongf(text.size());
      uncompress(reinterpret_cast<Bytef*>(text.data()), &size, streams[i].data(),
                 uLong(streams[i].size()));
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalTextBytes());
}
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace
