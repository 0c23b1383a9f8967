#include "recorder/RecorderCsvExport.h"

#include <exception>
#include <optional>
#include <span>
#include <utility>

#include "app/files/AtomicFileWriter.h"
#include "recorder/RecorderFileDecoder.h"

namespace trel {
namespace {

// Rows gathered to about this size before they go to the file.
constexpr std::size_t kPiece = std::size_t{64} << 10;

// The output file, written a piece at a time. The first failure is kept
// and everything after it dropped; the temporary file goes with it.
class TCsvOutput {
 public:
  explicit TCsvOutput(const std::filesystem::path& Path) {
    Try([&] { FFile.emplace(Path); });
    FText.reserve(kPiece + 4096);
  }

  std::string& Text() { return FText; }
  void RowDone() {
    if (FText.size() >= kPiece) Flush();
  }
  // Puts the file in its place; the failure that kept it from it, or empty.
  std::string Commit() {
    Flush();
    if (FFile) Try([&] { FFile->Commit(); });
    return FError;
  }

 private:
  void Flush() {
    if (FFile) Try([&] { FFile->Write(FText); });
    FText.clear();
  }
  template <class TStep>
  void Try(TStep&& Step) {
    try {
      Step();
    } catch (const std::exception& e) {
      FError = e.what();
      FFile.reset();
    }
  }

  std::optional<TAtomicFileWriter> FFile;
  std::string FText;
  std::string FError;
};

// The headers alone: each set's variables are noted for the columns.
class THeaderSink : public IRecorderFileSink {
 public:
  explicit THeaderSink(TRecorderCsvTable& Table) : FTable(Table) {}
  TVariableRecList& StartSet() override {
    FList.Clear();
    return FList;
  }
  void SetRead(const TVariableRecList& List) override { FTable.NoteVariables(List); }
  void StartBlock(std::size_t) override {}
  bool WantsSamples() const override { return false; }
  void Sample(TRecTime, std::span<const double>) override {}

 private:
  TRecorderCsvTable& FTable;
  TVariableRecList FList;
};

// Each sample becomes a row of the output, if there is one.
class TRowSink : public IRecorderFileSink {
 public:
  TRowSink(TRecorderCsvTable& Table, TCsvOutput* Out) : FTable(Table), FOut(Out) {}
  TVariableRecList& StartSet() override {
    FList.Clear();
    return FList;
  }
  void SetRead(const TVariableRecList& List) override { FTable.StartSet(List); }
  void StartBlock(std::size_t) override {}
  void Sample(TRecTime When, std::span<const double> Values) override {
    if (!FOut) return;
    FTable.AppendRow(FOut->Text(), When, Values);
    FOut->RowDone();
  }

 private:
  TRecorderCsvTable& FTable;
  TCsvOutput* FOut;
  TVariableRecList FList;
};

TRecorderLoad ReadWith(const std::filesystem::path& File, TRecorderFileVariables& Variables,
                       IRecorderFileSink& Sink) {
  TChannelOrder order;  // channels mean nothing to a table
  TRecorderFileDecoder decoder(Variables, Sink, order);
  return DecodeRecorderFile(File, decoder, false);
}

}  // namespace

TRecorderCsvExport::TRecorderCsvExport(std::filesystem::path File, TRecorderStandIn StandIn)
    : FFile(std::move(File)), FStandIn(std::move(StandIn)) {
  THeaderSink sink(FTable);
  FHeaders = ReadWith(FFile, FVariables, sink);
}

TRecorderCsvResult TRecorderCsvExport::Write(const std::vector<std::string>& Columns,
                                             const std::filesystem::path& Out) {
  FTable.ChooseColumns(Columns);
  TCsvOutput output(Out);
  FTable.AppendHeader(output.Text());
  TRowSink sink(FTable, &output);
  TRecorderCsvResult result;
  result.Load = ReadWith(FFile, FVariables, sink);
  // A file that stops reading now (it changed since its headers were
  // read) is not exported: the temporary file goes, the old one stays.
  if (result.Load.Error.empty()) result.WriteError = output.Commit();
  return result;
}

TRecorderLoad TRecorderCsvExport::ReadSamples() {
  TRowSink sink(FTable, nullptr);
  return ReadWith(FFile, FVariables, sink);
}

}  // namespace trel
