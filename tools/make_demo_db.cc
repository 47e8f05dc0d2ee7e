// make_demo_db: writes the demo database, the 155 data files named by the file codes, into a
// directory. The output depends only on the options and on the source titles (sources.txt, one
// title a line, used to tell periodicals from books and documents): the tool carries its own
// random number generator, so the same seed gives the same bytes on every machine.
//
//   make_demo_db OUTDIR [--scale N] [--seed S] [--disks] [--sources FILE]
//
// --scale N   N times as many entries in every file (for benchmarks); the floppy size check is
//             made only at scale 1.
// --seed S    another database of the same shape.
// --disks     also lays out OUTDIR/disks/360k-1 to 360k-5 and 720k-1, 720k-2: one directory per
//             floppy data disk, each holding exactly the data files of that disk (hard links
//             where the file system allows them, copies otherwise). The files of the program
//             disk stay in OUTDIR only.
//
// Every record is one line ended by CR LF: surname, next name, least name, countries field and
// sources field, separated by commas; a field holding a comma is written in double quotes.
// Within a file the records stand in ascending byte order of the surname, and file i holds only
// surnames from its code up to (not including) the next code.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/disk_volumes.h"
#include "database/tables.h"
#include "quorbix_db/build_database.h"
#include "quorbix_db/entry_records.h"
#include "quorbix_db/floppy_disks.h"
#include "tools/demo_entries.h"
#include "tools/demo_flavours.h"
#include "tools/demo_random.h"

#ifndef QUORBIX_DEFAULT_SOURCES
#define QUORBIX_DEFAULT_SOURCES "database/sources.txt"
#endif

namespace {

namespace fs = std::filesystem;

// The bytes a file gets at scale 1, before a variation of up to 15% either way: about 1.5 MB in
// all, and at most about 10,800 bytes a file, so that the 31 files of the fullest 360K disk fit.
constexpr std::size_t kFileBytes = 9'500;

struct Options {
  fs::path out;
  int scale = 1;
  std::uint64_t seed = 0x51A7E0DB1983ULL;
  bool disks = false;
  fs::path sources = QUORBIX_DEFAULT_SOURCES;
};

[[noreturn]] void Usage() {
  std::cerr << "usage: make_demo_db OUTDIR [--scale N] [--seed S] [--disks] [--sources FILE]\n";
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (++i >= argc) Usage();
      return argv[i];
    };
    if (a == "--scale") {
      o.scale = std::atoi(value().c_str());
      if (o.scale < 1 || o.scale > 1000) Usage();
    } else if (a == "--seed") {
      o.seed = std::strtoull(value().c_str(), nullptr, 0);
    } else if (a == "--disks") {
      o.disks = true;
    } else if (a == "--sources") {
      o.sources = value();
    } else if (!a.empty() && a[0] != '-' && o.out.empty()) {
      o.out = a;
    } else {
      Usage();
    }
  }
  if (o.out.empty()) Usage();
  return o;
}

int Run(const Options& o) {
  const database::Tables tables;
  const demo::Codes codes(tables);
  demo::Random rng(o.seed);
  const std::vector<demo::Flavour> flavours = demo::MakeFlavours();
  const std::vector<bool> periodical = demo::ReadPeriodicals(o.sources);
  const std::size_t distinct = 70 + 50 * static_cast<std::size_t>(o.scale);
  const std::vector<std::vector<demo::Surname>> pools =
      demo::MakeSurnamePools(rng, codes, flavours, std::min<std::size_t>(distinct, 3000));
  demo::EntryMaker maker(rng, codes, flavours, periodical);

  const std::size_t file_count = codes.file_codes.size();
  std::vector<std::vector<demo::Entry>> files(file_count);
  demo::AddExampleEntries(maker, codes, flavours, files);
  std::size_t entries = 0, records = 0, total = 0;
  for (std::size_t i = 0; i < file_count; ++i) {
    const std::vector<demo::Surname>& pool = pools[i];
    if (pool.empty()) throw std::logic_error("no surnames for file " + codes.file_codes[i]);
    std::size_t target = kFileBytes * static_cast<std::size_t>(o.scale) *
                         static_cast<std::size_t>(rng.Between(85, 115)) / 100;
    std::size_t bytes = 0;
    for (const demo::Entry& e : files[i])
      for (const demo::Record& r : e.records) bytes += demo::Line(r).size();
    while (bytes < target) {
      // Some surnames are common: the square favours the front of the shuffled pool.
      double u = static_cast<double>(rng.Below(1'000'000)) / 1'000'000.0;
      const demo::Surname& s = pool[static_cast<std::size_t>(u * u * static_cast<double>(pool.size()))];
      files[i].push_back(maker.Make(s));
      for (const demo::Record& r : files[i].back().records) bytes += demo::Line(r).size();
    }
    std::stable_sort(files[i].begin(), files[i].end(),
                     [](const demo::Entry& a, const demo::Entry& b) { return a.surname() < b.surname(); });
    std::string text;
    for (const demo::Entry& e : files[i]) {
      if (codes.FileOf(e.surname()) != static_cast<int>(i)) throw std::logic_error("surname out of range: " + e.surname());
      for (const demo::Record& r : e.records) text += demo::Line(r), ++records;
    }
    entries += files[i].size();
    total += text.size();
    dbtools::WriteWholeFile((o.out / codes.file_codes[i]).string(), text);
    // Only one file's entries are held at a time: at --scale 1000 all of them would take GBs.
    std::vector<demo::Entry>().swap(files[i]);
  }

  std::cout << "make_demo_db: " << entries << " entries, " << records << " records, " << total
            << " bytes in 155 files\n";
  // The data disks by the database tool's rules, which quorbix-db check --disks holds them to.
  const dbtools::DatabaseDir db(o.out.string());
  bool fits = true;
  for (database::DiskType type : database::kFloppyDiskTypes) {
    for (const dbtools::DataDisk& disk : dbtools::DataDisks(tables, db, type)) {
      std::cout << "  disk " << disk.name << ": " << disk.bytes << " bytes\n";
      if (o.scale == 1 && !disk.Fits()) {
        std::cerr << "make_demo_db: disk " << disk.name << ": " << disk.files.size()
                  << " files of " << disk.bytes << " bytes take " << disk.allocated
                  << " bytes, more than the " << disk.capacity << " the disk holds\n";
        fits = false;
      }
    }
  }
  if (!fits) return 1;
  if (o.disks) dbtools::LayOutDisks(tables, o.out.string(), (o.out / "disks").string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = Parse(argc, argv);
  try {
    fs::create_directories(o.out);
    return Run(o);
  } catch (const std::exception& e) {
    std::cerr << "make_demo_db: " << e.what() << "\n";
    return 1;
  }
}
