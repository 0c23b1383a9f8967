#pragma once

// Feeds arbitrary bytes as a recording file to the recorder's file reader,
// with a device's catalogue and without one, and checks what it promises
// whatever the file holds: no exception out of the reader; as many samples
// reported as the buffer holds, in blocks that follow each other; memory in
// proportion to the file (no sample keeps more places for values than its
// line has characters); times only from the years a recording may have;
// names, units and the texts shown in UTF-8 without control characters;
// a buffer that is saved and read again comes back as it was; and the
// export that streams the file to CSV writes the table of that buffer and
// refuses the files the load refuses. Shared by
// the libFuzzer target and the replay test of saved inputs.
//
// Input layout: the file's bytes.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "model/DoubleVariable.h"
#include "model/VariableList.h"
#include "recorder/RecorderCsv.h"
#include "recorder/RecorderCsvExport.h"
#include "recorder/RecorderFile.h"

namespace trel::fuzz {

namespace recorder_detail {

namespace fs = std::filesystem;

inline fs::path TempFile(const char* Kind) {
  return fs::temp_directory_path() /
         ("fuzz-recorder-" + std::to_string(::getpid()) + "-" + Kind + ".rec");
}

// Strict UTF-8 and no control character other than the line breaks of a
// message; written apart from the reader's own conversion on purpose.
inline bool PlainUtf8(std::string_view Text, bool LineBreaks) {
  for (std::size_t i = 0; i < Text.size();) {
    const auto c = static_cast<std::uint8_t>(Text[i]);
    if (c < 0x80) {
      if ((c < 0x20 && !(LineBreaks && (c == '\r' || c == '\n'))) || c == 0x7F) return false;
      ++i;
      continue;
    }
    const std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    if (extra == 0 || c > 0xF4 || i + extra >= Text.size()) return false;
    std::uint32_t code = c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(Text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    const std::uint32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x80 && code < 0xA0) return false;  // C1 controls
    i += extra + 1;
  }
  return true;
}

// Years 1969 and 2200 are let in for the time zones: a local 1970 may be a
// 1969 in UTC. The first samples of a file without a readable time have
// the clock's origin.
inline bool TimeInRange(TRecTime When) {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(When.time_since_epoch()).count();
  constexpr std::int64_t kDay = 86'400'000;
  constexpr std::int64_t k2200 = 7'258'118'400'000;  // 2200-01-01 in UTC
  return ms >= -kDay && ms <= k2200 + kDay;
}

// What every load promises of the buffer it leaves.
inline std::string CheckBuffer(const TRecorderBuffer& Buffer, const TRecorderLoad& Load,
                               std::size_t Position) {
  std::size_t next = 0;
  for (const auto& set : Buffer.Sets())
    for (const auto& block : set->Blocks()) {
      if (block->StartIndex() != next) return "a block does not start where the one before ended";
      next = block->EndIndex();
      for (const TRecDataArray& sample : block->Samples()) {
        if (sample.Values.size() > set->RecList().Count()) return "more values than variables";
        if (!TimeInRange(sample.When)) return "a time outside the years of a recording";
      }
    }
  if (next != Load.Samples || Position != Load.Samples || Buffer.DataCount() != Load.Samples)
    return "the samples reported are not those the buffer holds";
  if (!PlainUtf8(Load.Warning, true) || !PlainUtf8(Load.Error, true))
    return "a message that is no plain UTF-8";
  return {};
}

// The places for values of every sample, and of every set's list: each
// stands for at least one character of the file.
inline std::string CheckMemory(const TRecorderBuffer& Buffer, std::size_t FileSize) {
  std::size_t places = 0, entries = 0;
  for (const auto& set : Buffer.Sets()) {
    entries += set->RecList().Count();
    for (const auto& block : set->Blocks()) {
      if (block->Samples().capacity() > block->Count()) return "a block keeps room it never uses";
      for (const TRecDataArray& sample : block->Samples()) places += sample.Values.capacity();
    }
  }
  if (places > FileSize) return "more places for values than the file has characters";
  if (entries > FileSize) return "more variables than the file has characters";
  return {};
}

inline bool Near(double A, double B) {
  if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
  // The file keeps four decimals.
  return std::fabs(A - B) <= 0.00005 + std::fabs(A) * 1e-15;
}

inline std::string LocalText(TRecTime When) {
  std::string text;
  AppendRecTime(text, When, ' ');
  return text;
}

inline std::string SameBuffers(const TRecorderBuffer& A, const TRecorderBuffer& B) {
  if (A.Sets().size() != B.Sets().size()) return "another number of sets";
  for (std::size_t s = 0; s < A.Sets().size(); ++s) {
    const TRecorderSet& a = *A.Sets()[s];
    const TRecorderSet& b = *B.Sets()[s];
    if (a.RecList().Count() != b.RecList().Count()) return "another number of variables";
    for (std::size_t i = 0; i < a.RecList().Count(); ++i)
      if (a.RecList()[i].Source->Name() != b.RecList()[i].Source->Name() ||
          a.RecList()[i].Source->VarUnit() != b.RecList()[i].Source->VarUnit())
        return "another name or unit: " + b.RecList()[i].Source->Name();
    if (a.Blocks().size() != b.Blocks().size()) return "another number of blocks";
    for (std::size_t k = 0; k < a.Blocks().size(); ++k) {
      const auto& sa = a.Blocks()[k]->Samples();
      const auto& sb = b.Blocks()[k]->Samples();
      if (sa.size() != sb.size()) return "another number of samples";
      for (std::size_t n = 0; n < sa.size(); ++n) {
        if (LocalText(sa[n].When) != LocalText(sb[n].When)) return "another time";
        for (std::size_t i = 0; i < a.RecList().Count(); ++i)
          if (!Near(sa[n].Value(i), sb[n].Value(i))) return "another value";
      }
    }
  }
  return {};
}

// A device's catalogue of three readings, one of them permanent, and its
// default selection.
struct TCatalogue {
  TCatalogue() {
    Catalogue.Add(TDoubleVariable::Create(&Vars, "AppReadings:Rpm", "r/min", 1), 0, 8000, 0, true,
                  true, false);
    Catalogue.Add(TDoubleVariable::Create(&Vars, "AppReadings:Pcol", "bar", 2), 0, 2.5, 0, true,
                  true, false);
    Catalogue.Add(TDoubleVariable::Create(&Vars, "AppReadings:Tred", "C.deg", 1), -40, 120, 0, true,
                  false, true);
  }
  void DefaultSelection(TVariableRecList& List) const {
    for (std::size_t i = 0; i < Catalogue.Count(); ++i)
      List.Add(std::make_unique<TVariableRec>(Catalogue[i]));
  }
  TVariableList Vars;
  TVariableRecList Catalogue;
};

inline std::string RunWithCatalogue(const fs::path& File) {
  TCatalogue device;
  TRecorderBuffer buffer;
  TChannelOrder order;
  std::size_t position = 0;
  const TRecorderLoad load = ReadRecorderFile(
      File, buffer, device.Catalogue,
      [&device](TVariableRecList& List) { device.DefaultSelection(List); }, order, position);
  for (const std::string& name : order)
    if (!name.empty() && !device.Vars.VariableByName(name)) return "a channel of an unknown name";
  return CheckBuffer(buffer, load, position);
}

// Stand-ins named as the file writes them, in their own list.
struct TStandIns {
  TVariableList Vars;
  std::string Fault;
  TRecorderStandIn Make = [this](const std::string& Name, const std::string& Unit) -> TVariable* {
    if (!PlainUtf8(Name, false) || !PlainUtf8(Unit, false))
      Fault = "a name or unit that is no plain UTF-8";
    if (Name.find_first_of(";|") != std::string::npos ||
        Unit.find_first_of(";|") != std::string::npos)
      Fault = "a name or unit holds a separator";
    return TDoubleVariable::CreateLocal(&Vars, ":" + Name, Unit, 8);
  };
};

// The export that never holds the file against the load that holds it.
inline std::string CheckStreamedCsv(const fs::path& File, const TRecorderBuffer& Buffer,
                                    const TRecorderLoad& Load) {
  TStandIns standIns;
  TRecorderCsvExport recording(File, standIns.Make);
  if (recording.Headers().Error != Load.Error) return "the export refuses another file";
  if (!Load.Error.empty()) return {};
  const fs::path out = TempFile("csv");
  const TRecorderCsvResult result = recording.Write({}, out);
  std::ifstream in(out, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), {}};
  std::error_code ec;
  fs::remove(out, ec);
  if (!result.WriteError.empty()) return "the export could not write: " + result.WriteError;
  if (result.Load.Warning != Load.Warning || result.Load.Samples != Load.Samples)
    return "the export reads the file otherwise";
  if (written != RecorderCsv(Buffer, {})) return "the export writes another table";
  return {};
}

inline std::string RunWithStandIns(const fs::path& File, std::size_t FileSize) {
  TStandIns standIns;
  TRecorderBuffer buffer;
  TChannelOrder order;
  std::size_t position = 0;
  const TRecorderLoad load = ReadRecorderFile(File, buffer, standIns.Make, order, position);
  if (!standIns.Fault.empty()) return standIns.Fault;
  if (std::string fault = CheckBuffer(buffer, load, position); !fault.empty()) return fault;
  if (std::string fault = CheckMemory(buffer, FileSize); !fault.empty()) return fault;
  if (std::string fault = CheckStreamedCsv(File, buffer, load); !fault.empty()) return fault;
  if (!load.Error.empty()) return {};

  // Saved and read again, the buffer is the same.
  const fs::path again = TempFile("again");
  SaveRecorderFile(again, buffer, order, '.');
  TStandIns reread;
  TRecorderBuffer copy;
  TChannelOrder copyOrder;
  const TRecorderLoad second = ReadRecorderFile(again, copy, reread.Make, copyOrder, position);
  std::error_code ec;
  fs::remove(again, ec);
  if (!second.Error.empty()) return "a saved buffer does not read: " + second.Error;
  if (std::string fault = SameBuffers(buffer, copy); !fault.empty())
    return "a saved buffer reads back with " + fault;
  return {};
}

}  // namespace recorder_detail

// Empty when the reader kept its promises; otherwise what it broke.
inline std::string RunRecorderFile(std::span<const std::uint8_t> data) {
  using namespace recorder_detail;
  const fs::path file = TempFile("in");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out) return "the input could not be written to " + file.string();
  }
  std::string fault;
  try {
    fault = RunWithCatalogue(file);
    if (fault.empty()) fault = RunWithStandIns(file, data.size());
  } catch (const std::exception& e) {
    fault = std::string("exception escaped: ") + e.what();
  } catch (...) {
    fault = "unknown exception escaped";
  }
  std::error_code ec;
  fs::remove(file, ec);
  return fault;
}

}  // namespace trel::fuzz
